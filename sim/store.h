// The simulated unit's state store: one LMDB environment in the unit's
// var/sim folder holding two databases.
//
//   STORE_CONFIG  the running configuration, exactly what the startup
//                 configuration saves ("port.3.enable" -> "1").
//   STORE_STATE   the hardware model and the simulator's own bookkeeping
//                 (keys under "sim."); never saved.
//
// Keys and values are text. An absent key means the factory default.
//
// The environment is opened lazily by the first call that needs it, once per
// process (a child of fork() opens its own). Reads share one read
// transaction, kept from the first read until a write is committed (by this
// process or another one): a read sees every change committed before it. It
// is also ended before the process forks, so that a snapshot kept while
// children write does not keep the pages they free from being used again.
// Every change is one write transaction, so concurrent processes never see
// half an update and a killed process never leaves one behind. Single-threaded
// use only, as in the CGI program.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum StoreDb : int { STORE_CONFIG = 0, STORE_STATE = 1 };

struct StoreEntry {
    std::string key;
    std::string value;
};

// Opens the store of this unit if this process has not yet; SYS_ERR_OK or
// SYS_ERR_STORE. Every other call opens it by itself.
int32_t store_open();
// True when this process has the store open (without trying to open it).
bool store_is_open();
// Closes this process's handles (before the unit's files are replaced).
void store_close();

// The value of `key`: SYS_ERR_OK, SYS_ERR_ENTRY_NOT_FOUND or SYS_ERR_STORE.
int32_t store_lookup(StoreDb db, std::string_view key, std::string &out);
// True when `key` is present (`out` then holds its value).
bool store_get(StoreDb db, std::string_view key, std::string &out);
// The entries whose key begins with `prefix`, in key order.
int32_t store_list(StoreDb db, std::string_view prefix, std::vector<StoreEntry> &out);
// The same without copies: each(key, value) for those entries in key order,
// until it returns false. The views stay valid only during the call; `each`
// may read the store (in the same snapshot) but must not change it.
int32_t store_each(StoreDb db, std::string_view prefix,
                   const std::function<bool(std::string_view key, std::string_view value)> &each);

// The number of the newest committed change that reads see now (0 when the
// store cannot be read); it grows with every committed write, of any process.
// A copy of stored values made at one number is exact while it stays.
uint64_t store_generation();

// Single changes, each its own write transaction. Deleting an absent key
// succeeds. A key is 1 to STORE_MAX_KEY bytes (else SYS_ERR_INPUT).
inline constexpr size_t STORE_MAX_KEY = 511;
int32_t store_put(StoreDb db, std::string_view key, std::string_view value);
int32_t store_del(StoreDb db, std::string_view key);
int32_t store_del_prefix(StoreDb db, std::string_view prefix);
int32_t store_clear(StoreDb db);

// Several reads and changes as one write transaction:
//
//   StoreWrite w;
//   std::string v;
//   if (w.get(STORE_STATE, "x", v) == SYS_ERR_OK) ...;
//   w.put(STORE_CONFIG, "a", "1");
//   w.del(STORE_CONFIG, "b");
//   int32_t rc = w.commit();
//
// The first failing step makes the whole transaction fail: later steps do
// nothing and commit() returns that step's code without changing anything.
// A transaction not committed is abandoned when the object goes away. Only
// one StoreWrite may be alive at a time in a process.
class StoreWrite {
public:
    StoreWrite();
    ~StoreWrite();
    StoreWrite(const StoreWrite &) = delete;
    StoreWrite &operator=(const StoreWrite &) = delete;

    // SYS_ERR_OK while every step so far succeeded.
    int32_t status() const { return status_; }

    // Reads see this transaction's own changes. A missing key is
    // SYS_ERR_ENTRY_NOT_FOUND and does not fail the transaction.
    int32_t get(StoreDb db, std::string_view key, std::string &out);
    int32_t list(StoreDb db, std::string_view prefix, std::vector<StoreEntry> &out);

    int32_t put(StoreDb db, std::string_view key, std::string_view value);
    int32_t del(StoreDb db, std::string_view key);
    int32_t del_prefix(StoreDb db, std::string_view prefix);
    int32_t clear(StoreDb db);

    // Makes every change visible at once; the object is finished afterwards.
    // When the changes can change the unit's status files (sim_hw_watches of
    // sim/sim.h), those the unit has are written again.
    int32_t commit();

private:
    int32_t usable() const;

    void *txn_ = nullptr;
    int32_t status_;
    uint32_t changed_files_ = 0; // sim_hw_watches of the changed keys
};
