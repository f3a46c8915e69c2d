#include "sim/store.h"

#include <lmdb.h>
#include <pthread.h>
#include <unistd.h>

#include "platform/types.h"
#include "platform/unit_path.h"
#include "sim/sim.h"

namespace {

constexpr size_t kMapSize = size_t(64) << 20;
constexpr const char *kDbNames[] = {"config", "state"};
constexpr int kDbCount = 2;

// This process's handles. Plain data, zero at start: nothing runs before the
// first call that needs the store.
struct StoreHandles {
    MDB_env *env;
    MDB_dbi dbi[kDbCount];
    MDB_txn *read;  // the process's read transaction
    bool read_live; // `read` holds a snapshot (else it is reset or absent)
    int reading;    // reads under way (a read within store_each's visit)
    pid_t pid;      // the process that opened `env`
    bool writing;   // a StoreWrite is alive
};
StoreHandles g_store;

bool db_valid(StoreDb db) { return int(db) >= 0 && int(db) < kDbCount; }

bool key_valid(std::string_view key) { return !key.empty() && key.size() <= STORE_MAX_KEY; }

MDB_val as_val(std::string_view s)
{
    MDB_val v;
    v.mv_size = s.size();
    v.mv_data = const_cast<char *>(s.data());
    return v;
}

std::string_view as_view(const MDB_val &v) { return {static_cast<const char *>(v.mv_data), v.mv_size}; }

// Opens both databases, creating them in a write transaction only when the
// environment is new.
int open_databases(MDB_env *env, MDB_dbi *dbi)
{
    MDB_txn *txn = nullptr;
    int rc = mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn);
    if (rc != 0)
        return rc;
    for (int i = 0; i < kDbCount && rc == 0; i++)
        rc = mdb_dbi_open(txn, kDbNames[i], 0, &dbi[i]);
    if (rc == 0)
        return mdb_txn_commit(txn);
    mdb_txn_abort(txn);
    if (rc != MDB_NOTFOUND)
        return rc;
    rc = mdb_txn_begin(env, nullptr, 0, &txn);
    if (rc != 0)
        return rc;
    for (int i = 0; i < kDbCount && rc == 0; i++)
        rc = mdb_dbi_open(txn, kDbNames[i], MDB_CREATE, &dbi[i]);
    if (rc != 0) {
        mdb_txn_abort(txn);
        return rc;
    }
    return mdb_txn_commit(txn);
}

// True when the snapshot of the live read transaction is the newest: no
// write was committed since it began, by this process or another. Reading
// the newest transaction's number costs a few loads, far less than renewing
// a transaction and finding the databases again in it.
bool snapshot_newest()
{
    MDB_envinfo info;
    return mdb_env_info(g_store.env, &info) == 0 && info.me_last_txnid == mdb_txn_id(g_store.read);
}

// Ends the snapshot of the read transaction, if it holds one; the next read
// renews it. Not under a read (a visit's cursor is in it): the next read
// after it finds the snapshot old and renews it then.
void read_drop()
{
    if (g_store.reading > 0)
        return;
    if (g_store.read && g_store.read_live)
        mdb_txn_reset(g_store.read);
    g_store.read_live = false;
}

// The process's read transaction, or nullptr. It is begun by the first read
// and kept for the later ones, so a process finds its databases once; it is
// renewed only when a write was committed since (by this process: StoreWrite
// drops it; by another: its number is behind the newest), so a read always
// sees every change committed before it, as with a transaction per read.
MDB_txn *read_begin()
{
    if (store_open() != SYS_ERR_OK)
        return nullptr;
    if (g_store.read_live) {
        // A read within a visit keeps the visit's snapshot (its cursor).
        if (g_store.reading > 0 || snapshot_newest())
            return g_store.read;
        read_drop();
    }
    if (g_store.read) {
        if (mdb_txn_renew(g_store.read) == 0) {
            g_store.read_live = true;
            return g_store.read;
        }
        mdb_txn_abort(g_store.read);
        g_store.read = nullptr;
    }
    if (mdb_txn_begin(g_store.env, nullptr, MDB_RDONLY, &g_store.read) != 0) {
        g_store.read = nullptr;
        return nullptr;
    }
    g_store.read_live = true;
    return g_store.read;
}

int32_t txn_lookup(MDB_txn *txn, StoreDb db, std::string_view key, std::string &out)
{
    if (!key_valid(key))
        return SYS_ERR_ENTRY_NOT_FOUND;
    MDB_val k = as_val(key), v;
    int rc = mdb_get(txn, g_store.dbi[db], &k, &v);
    if (rc == MDB_NOTFOUND)
        return SYS_ERR_ENTRY_NOT_FOUND;
    if (rc != 0)
        return SYS_ERR_STORE;
    out.assign(as_view(v));
    return SYS_ERR_OK;
}

// each(key, value) for the entries under `prefix` in key order, until it
// returns false.
template <typename Each>
int32_t txn_each(MDB_txn *txn, StoreDb db, std::string_view prefix, Each each)
{
    MDB_cursor *cur = nullptr;
    if (mdb_cursor_open(txn, g_store.dbi[db], &cur) != 0)
        return SYS_ERR_STORE;
    MDB_val k = as_val(prefix), v;
    int rc = prefix.empty() ? mdb_cursor_get(cur, &k, &v, MDB_FIRST) : mdb_cursor_get(cur, &k, &v, MDB_SET_RANGE);
    while (rc == 0) {
        std::string_view key = as_view(k);
        if (key.substr(0, prefix.size()) != prefix || !each(key, as_view(v)))
            break;
        rc = mdb_cursor_get(cur, &k, &v, MDB_NEXT);
    }
    mdb_cursor_close(cur);
    return rc == 0 || rc == MDB_NOTFOUND ? SYS_ERR_OK : SYS_ERR_STORE;
}

int32_t txn_list(MDB_txn *txn, StoreDb db, std::string_view prefix, std::vector<StoreEntry> &out)
{
    out.clear();
    return txn_each(txn, db, prefix, [&](std::string_view key, std::string_view value) {
        out.push_back({std::string(key), std::string(value)});
        return true;
    });
}

// One read of database `db`: read(txn) in the reused read transaction.
template <typename Read>
int32_t with_read(StoreDb db, Read read)
{
    if (!db_valid(db))
        return SYS_ERR_INPUT;
    MDB_txn *txn = read_begin();
    if (!txn)
        return SYS_ERR_STORE;
    g_store.reading++;
    int32_t rc = read(txn);
    g_store.reading--;
    return rc;
}

// Before a fork(): a process that forks mostly waits for its children, and
// a snapshot kept while they write would keep the pages they free from being
// used again (the store would grow with each of their writes).
void drop_before_fork()
{
    if (store_is_open())
        read_drop();
}

} // namespace

int32_t store_open()
{
    pid_t pid = getpid();
    if (g_store.env && g_store.pid == pid)
        return SYS_ERR_OK;
    // Handles inherited across fork() belong to the parent: leave them alone
    // (closing them here would disturb the parent's reader slots).
    g_store = StoreHandles{};

    MDB_env *env = nullptr;
    if (mdb_env_create(&env) != 0)
        return SYS_ERR_STORE;
    std::string dir = unit_path("/var/sim");
    int rc = mdb_env_set_maxdbs(env, kDbCount);
    if (rc == 0)
        rc = mdb_env_set_mapsize(env, kMapSize);
    if (rc == 0)
        rc = mdb_env_open(env, dir.c_str(), MDB_NOSYNC | MDB_NOMETASYNC | MDB_NOTLS, 0644);
    if (rc == 0) {
        int dead = 0;
        mdb_reader_check(env, &dead); // frees slots of killed readers
        rc = open_databases(env, g_store.dbi);
    }
    if (rc != 0) {
        mdb_env_close(env);
        return SYS_ERR_STORE;
    }
    g_store.env = env;
    g_store.pid = pid;
    static bool fork_hook;
    if (!fork_hook)
        fork_hook = pthread_atfork(drop_before_fork, nullptr, nullptr) == 0;
    return SYS_ERR_OK;
}

bool store_is_open() { return g_store.env && g_store.pid == getpid(); }

void store_close()
{
    if (!store_is_open()) {
        g_store = StoreHandles{};
        return;
    }
    if (g_store.read)
        mdb_txn_abort(g_store.read);
    mdb_env_close(g_store.env);
    g_store = StoreHandles{};
}

int32_t store_lookup(StoreDb db, std::string_view key, std::string &out)
{
    return with_read(db, [&](MDB_txn *txn) { return txn_lookup(txn, db, key, out); });
}

bool store_get(StoreDb db, std::string_view key, std::string &out)
{
    return store_lookup(db, key, out) == SYS_ERR_OK;
}

int32_t store_list(StoreDb db, std::string_view prefix, std::vector<StoreEntry> &out)
{
    out.clear();
    return with_read(db, [&](MDB_txn *txn) { return txn_list(txn, db, prefix, out); });
}

int32_t store_each(StoreDb db, std::string_view prefix,
                   const std::function<bool(std::string_view key, std::string_view value)> &each)
{
    return with_read(db, [&](MDB_txn *txn) { return txn_each(txn, db, prefix, each); });
}

uint64_t store_generation()
{
    MDB_txn *txn = read_begin();
    return txn ? uint64_t(mdb_txn_id(txn)) : 0;
}

int32_t store_put(StoreDb db, std::string_view key, std::string_view value)
{
    StoreWrite w;
    w.put(db, key, value);
    return w.commit();
}

int32_t store_del(StoreDb db, std::string_view key)
{
    StoreWrite w;
    w.del(db, key);
    return w.commit();
}

int32_t store_del_prefix(StoreDb db, std::string_view prefix)
{
    StoreWrite w;
    w.del_prefix(db, prefix);
    return w.commit();
}

int32_t store_clear(StoreDb db)
{
    StoreWrite w;
    w.clear(db);
    return w.commit();
}

StoreWrite::StoreWrite() : status_(SYS_ERR_STORE)
{
    if (store_open() != SYS_ERR_OK || g_store.writing)
        return;
    // The snapshot is old once this commits; dropped now, it does not keep
    // the pages this transaction frees from being used again.
    read_drop();
    MDB_txn *txn = nullptr;
    if (mdb_txn_begin(g_store.env, nullptr, 0, &txn) != 0)
        return;
    txn_ = txn;
    g_store.writing = true;
    status_ = SYS_ERR_OK;
}

StoreWrite::~StoreWrite()
{
    if (txn_) {
        mdb_txn_abort(static_cast<MDB_txn *>(txn_));
        g_store.writing = false;
    }
}

int32_t StoreWrite::get(StoreDb db, std::string_view key, std::string &out)
{
    if (int32_t rc = usable())
        return rc;
    if (!db_valid(db))
        return SYS_ERR_INPUT;
    int32_t rc = txn_lookup(static_cast<MDB_txn *>(txn_), db, key, out);
    if (rc == SYS_ERR_STORE)
        status_ = rc;
    return rc;
}

int32_t StoreWrite::list(StoreDb db, std::string_view prefix, std::vector<StoreEntry> &out)
{
    out.clear();
    if (int32_t rc = usable())
        return rc;
    if (!db_valid(db))
        return SYS_ERR_INPUT;
    int32_t rc = txn_list(static_cast<MDB_txn *>(txn_), db, prefix, out);
    if (rc != SYS_ERR_OK)
        status_ = rc;
    return rc;
}

int32_t StoreWrite::put(StoreDb db, std::string_view key, std::string_view value)
{
    if (int32_t rc = usable())
        return rc;
    if (!db_valid(db) || !key_valid(key))
        return status_ = SYS_ERR_INPUT;
    if (const uint32_t files = sim_hw_watches(db, key); files & ~changed_files_) {
        std::string old;
        if (txn_lookup(static_cast<MDB_txn *>(txn_), db, key, old) != SYS_ERR_OK || old != value)
            changed_files_ |= files;
    }
    MDB_val k = as_val(key), v = as_val(value);
    if (mdb_put(static_cast<MDB_txn *>(txn_), g_store.dbi[db], &k, &v, 0) != 0)
        status_ = SYS_ERR_STORE;
    return status_;
}

int32_t StoreWrite::del(StoreDb db, std::string_view key)
{
    if (int32_t rc = usable())
        return rc;
    if (!db_valid(db))
        return status_ = SYS_ERR_INPUT;
    if (!key_valid(key))
        return SYS_ERR_OK; // such a key cannot be present
    MDB_val k = as_val(key);
    int rc = mdb_del(static_cast<MDB_txn *>(txn_), g_store.dbi[db], &k, nullptr);
    if (rc != 0 && rc != MDB_NOTFOUND)
        status_ = SYS_ERR_STORE;
    else if (rc == 0)
        changed_files_ |= sim_hw_watches(db, key);
    return status_;
}

int32_t StoreWrite::del_prefix(StoreDb db, std::string_view prefix)
{
    std::vector<StoreEntry> entries;
    if (int32_t rc = list(db, prefix, entries))
        return rc;
    for (const StoreEntry &e : entries)
        del(db, e.key);
    return status_;
}

int32_t StoreWrite::clear(StoreDb db)
{
    if (int32_t rc = usable())
        return rc;
    if (!db_valid(db))
        return status_ = SYS_ERR_INPUT;
    if (mdb_drop(static_cast<MDB_txn *>(txn_), g_store.dbi[db], 0) != 0)
        status_ = SYS_ERR_STORE;
    changed_files_ = SIM_HW_POE_FILE | SIM_HW_MONITOR_FILE;
    return status_;
}

int32_t StoreWrite::commit()
{
    if (!txn_)
        return status_;
    MDB_txn *txn = static_cast<MDB_txn *>(txn_);
    txn_ = nullptr;
    g_store.writing = false;
    if (status_ != SYS_ERR_OK) {
        mdb_txn_abort(txn);
        return status_;
    }
    if (mdb_txn_commit(txn) != 0)
        return status_ = SYS_ERR_STORE;
    read_drop(); // a read begun while this was open would not see it
    // The change stands whether or not the files can be written.
    if (changed_files_)
        sim_hw_changed(changed_files_);
    return status_;
}

int32_t StoreWrite::usable() const
{
    if (status_ != SYS_ERR_OK)
        return status_;
    return txn_ ? SYS_ERR_OK : SYS_ERR_FAILED; // already committed
}
