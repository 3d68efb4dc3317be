/*
 * Compares the active store's folder with the base folder: equal borrows the lock's connection,
 * different opens profile 1 and owns it.
 */
#include "lib/first_store.hpp"

#include "db/profiles.hpp"

namespace lib {

Result<FirstStore> FirstStore::open(Db::Lock& lock) {
  if (db::profiles::active_dir(lock.conn(), lock.base()) == lock.base()) return FirstStore(&lock.conn(), std::nullopt);
  auto opened = db::profiles::open_existing(lock.base(), 1);
  if (!opened) return util::fail(opened.error());
  return FirstStore(nullptr, std::move(opened->conn));
}

}  // namespace lib
