#pragma once

// Signatures of update packages in the minisign format: Ed25519 over the package (algorithm
// "Ed") or over its BLAKE2b-512 digest (the prehashed "ED"), with a key id that names the key,
// and a second, global signature over the first one and the trusted comment.

#include <array>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace lib::update {

struct PublicKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> key{};
};

// The key as the build carries it: the Base64 text of the two-line public-key file (a comment
// line and the key line), or the key line alone. An English error text for anything else.
[[nodiscard]] Result<PublicKey> read_public_key(std::string_view text);

// Checks that `signature` (the text of a signature file, or the Base64 text of one) signs
// `data` with `key`: the key id must match, the signature over the data (or its digest) must
// hold, and so must the global signature over the trusted comment. An English error text
// otherwise; nothing about `data` should be trusted before this succeeds.
[[nodiscard]] Result<void> verify(const PublicKey& key, std::string_view signature, std::string_view data);

}  // namespace lib::update
