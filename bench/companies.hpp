#pragma once

// Made-up companies for the company benchmarks and tests: generated shops (`shops.hpp`, seeds 1
// to N) planned together for the month of the first. Every staff member becomes a person of his
// shop, every fifth one is also a member of the next shop with those of his roles that shop has
// (or its first role), and the planning policy is on with every switch: early and late classes
// (each store's first and last pattern), grades, late-task abilities and rest days per block.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "company/model/document.hpp"
#include "shops.hpp"
#include "util/result.hpp"

namespace shops {

struct CompanyOptions {
  std::size_t stores = 3;
  std::size_t staff = 15;  // per store
  Needs needs = Needs::slots;
};

struct MadeCompany {
  company::Company company;
  std::int32_t year = 0;
  std::uint32_t month = 0;
  std::vector<std::int64_t> stores;  // ids 1 to N, each its shop's seed
};

[[nodiscard]] Result<MadeCompany> make_company(const CompanyOptions& options);

}  // namespace shops
