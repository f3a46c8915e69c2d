// The state store: single changes, write transactions, several processes.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"
#include "sim/store.h"
#include "sim_test.h"

namespace {

// Each test starts from the unit that UnitTest::SetUp lays out again.
class Store : public UnitTest {};

// Turns a lookup into one comparable string: the value, "<absent>" for SYS_ERR_ENTRY_NOT_FOUND, or
// "<error>" for any other code, so a single EXPECT_EQ tells the three apart.
std::string value_of(StoreDb db, const std::string &key)
{
    std::string v;
    int32_t rc = store_lookup(db, key, v);
    return rc == SYS_ERR_OK ? v : rc == SYS_ERR_ENTRY_NOT_FOUND ? "<absent>" : "<error>";
}

// Keys under the prefix, in the order store_list returns them; a failed listing is recorded as a
// test failure and gives an empty list.
std::vector<std::string> keys_of(StoreDb db, const std::string &prefix)
{
    std::vector<StoreEntry> entries;
    EXPECT_EQ(store_list(db, prefix, entries), SYS_ERR_OK);
    std::vector<std::string> keys;
    for (const StoreEntry &e : entries)
        keys.push_back(e.key);
    return keys;
}

// Adds 1 to the number under `key` in one transaction.
int32_t increment(const char *key)
{
    // The read and the write happen in one transaction, so concurrent incrementers cannot both
    // read the same number: "41" becomes "42", and an absent key counts as 0. The result is the
    // commit's code.
    StoreWrite w;
    std::string v;
    long n = w.get(STORE_STATE, key, v) == SYS_ERR_OK ? std::stol(v) : 0;
    w.put(STORE_STATE, key, std::to_string(n + 1));
    return w.commit();
}

} // namespace

TEST_F(Store, PutGetDeleteAndTheTwoDatabasesApart)
{
    // The length is given because the literal holds a NUL; the store keeps NUL, newline and 0xff
    // bytes and the empty value.
    std::string binary("a\0b\n\xff", 5);
    EXPECT_EQ(store_put(STORE_CONFIG, "vlan.10.name", "office"), SYS_ERR_OK);
    // The same key in STORE_STATE is a separate entry from the one in STORE_CONFIG.
    EXPECT_EQ(store_put(STORE_STATE, "vlan.10.name", "hw"), SYS_ERR_OK);
    EXPECT_EQ(store_put(STORE_CONFIG, "bin", binary), SYS_ERR_OK);
    EXPECT_EQ(store_put(STORE_CONFIG, "empty", ""), SYS_ERR_OK);
    EXPECT_EQ(value_of(STORE_CONFIG, "vlan.10.name"), "office");
    EXPECT_EQ(value_of(STORE_STATE, "vlan.10.name"), "hw");
    EXPECT_EQ(value_of(STORE_CONFIG, "bin"), binary);
    EXPECT_EQ(value_of(STORE_CONFIG, "empty"), "");
    EXPECT_EQ(store_del(STORE_CONFIG, "vlan.10.name"), SYS_ERR_OK);
    // Deleting an absent key is not an error.
    EXPECT_EQ(store_del(STORE_CONFIG, "vlan.10.name"), SYS_ERR_OK) << "absent is fine";
    EXPECT_EQ(value_of(STORE_CONFIG, "vlan.10.name"), "<absent>");
    EXPECT_EQ(value_of(STORE_STATE, "vlan.10.name"), "hw");
    // Clearing one database leaves the other untouched.
    EXPECT_EQ(store_clear(STORE_CONFIG), SYS_ERR_OK);
    EXPECT_TRUE(keys_of(STORE_CONFIG, "").empty());
    EXPECT_EQ(value_of(STORE_STATE, "vlan.10.name"), "hw");
}

// Keys of 1 to 511 bytes are accepted; empty and 512-byte keys give SYS_ERR_INPUT, and nothing is
// stored for them.
TEST_F(Store, KeyLengthLimits)
{
    struct Case {
        std::string key;
        int32_t rc;
    } cases[] = {{"", SYS_ERR_INPUT}, {"k", SYS_ERR_OK}, {std::string(511, 'k'), SYS_ERR_OK},
                 {std::string(512, 'k'), SYS_ERR_INPUT}};
    for (const Case &c : cases) {
        EXPECT_EQ(store_put(STORE_CONFIG, c.key, "v"), c.rc) << c.key.size();
        EXPECT_EQ(value_of(STORE_CONFIG, c.key), c.rc == SYS_ERR_OK ? "v" : "<absent>");
    }
}

// Listing uses bytewise key order, so "port.10" sorts before "port.2". The prefix is plain text:
// "port.1" also matches port.10.enable, while "portx" does not match "port.".
TEST_F(Store, ListByPrefixInKeyOrder)
{
    for (const char *k : {"port.2.enable", "port.10.enable", "port.1.speed", "portx", "poe.1", "q"})
        ASSERT_EQ(store_put(STORE_CONFIG, k, "1"), SYS_ERR_OK);
    EXPECT_EQ(keys_of(STORE_CONFIG, "port."),
              (std::vector<std::string>{"port.1.speed", "port.10.enable", "port.2.enable"}));
    EXPECT_EQ(keys_of(STORE_CONFIG, "port.1"), (std::vector<std::string>{"port.1.speed", "port.10.enable"}));
    EXPECT_EQ(keys_of(STORE_CONFIG, "zz"), std::vector<std::string>{});
    EXPECT_EQ(keys_of(STORE_CONFIG, "").size(), 6u);
    EXPECT_EQ(store_del_prefix(STORE_CONFIG, "port."), SYS_ERR_OK);
    EXPECT_EQ(keys_of(STORE_CONFIG, ""), (std::vector<std::string>{"poe.1", "portx", "q"}));
}

// A StoreWrite sees its own changes while others see only committed data. The first failing step
// makes every later step return the same error and commit return it too, so nothing is stored; a
// transaction destroyed without a commit stores nothing either.
TEST_F(Store, WriteTransactionIsAllOrNothing)
{
    ASSERT_EQ(store_put(STORE_CONFIG, "keep", "old"), SYS_ERR_OK);
    {
        StoreWrite w;
        w.put(STORE_CONFIG, "keep", "new");
        w.put(STORE_CONFIG, "added", "1");
        std::string v;
        EXPECT_EQ(w.get(STORE_CONFIG, "keep", v), SYS_ERR_OK);
        EXPECT_EQ(v, "new") << "the transaction sees its own changes";
        EXPECT_EQ(value_of(STORE_CONFIG, "keep"), "old") << "others do not, yet";
        EXPECT_EQ(w.put(STORE_CONFIG, "", "bad key"), SYS_ERR_INPUT);
        EXPECT_EQ(w.put(STORE_CONFIG, "later", "1"), SYS_ERR_INPUT) << "steps after a failure do nothing";
        EXPECT_EQ(w.commit(), SYS_ERR_INPUT);
    }
    EXPECT_EQ(value_of(STORE_CONFIG, "keep"), "old");
    EXPECT_EQ(value_of(STORE_CONFIG, "added"), "<absent>");
    {
        StoreWrite w;
        w.put(STORE_CONFIG, "dropped", "1");
    } // never committed
    EXPECT_EQ(value_of(STORE_CONFIG, "dropped"), "<absent>");
    {
        StoreWrite w;
        // Clear and put in the same transaction leave only the new key; one transaction can span
        // both databases.
        w.clear(STORE_CONFIG);
        w.put(STORE_CONFIG, "only", "1");
        w.put(STORE_STATE, "both", "1");
        EXPECT_EQ(w.commit(), SYS_ERR_OK);
        // After commit the transaction is finished: further steps return SYS_ERR_FAILED and change
        // nothing.
        EXPECT_EQ(w.put(STORE_CONFIG, "after", "1"), SYS_ERR_FAILED) << "a committed transaction is finished";
    }
    EXPECT_EQ(keys_of(STORE_CONFIG, ""), std::vector<std::string>{"only"});
    EXPECT_EQ(value_of(STORE_STATE, "both"), "1");
    EXPECT_EQ(value_of(STORE_CONFIG, "after"), "<absent>");
}

// While `outer` holds the writer lock, a second write from the same process returns SYS_ERR_STORE
// instead of waiting on a lock that only its own commit would release.
TEST_F(Store, SecondWriterInOneProcessIsRefusedNotDeadlocked)
{
    StoreWrite outer;
    EXPECT_EQ(store_put(STORE_CONFIG, "inner", "1"), SYS_ERR_STORE);
    outer.put(STORE_CONFIG, "outer", "1");
    EXPECT_EQ(outer.commit(), SYS_ERR_OK);
    EXPECT_EQ(store_put(STORE_CONFIG, "inner", "1"), SYS_ERR_OK);
}

TEST_F(Store, ConcurrentProcessesLoseNoUpdate)
{
    // The parent has the store open; each child must open its own.
    ASSERT_EQ(store_put(STORE_STATE, "counter", "0"), SYS_ERR_OK);
    // Four children of 150 rounds each: the counter reaches 600 only if every increment is atomic
    // across processes, and all 600 distinct child keys must be present.
    constexpr int kChildren = 4, kRounds = 150;
    // A child exits 0 only if every one of its operations returned SYS_ERR_OK.
    std::vector<int> statuses = run_in_children(kChildren, [](int c) {
        int bad = 0;
        for (int i = 0; i < kRounds; i++) {
            bad += increment("counter") != SYS_ERR_OK;
            bad += store_put(STORE_CONFIG, "child." + std::to_string(c) + "." + std::to_string(i), "x") != SYS_ERR_OK;
        }
        return bad ? 1 : 0;
    });
    EXPECT_EQ(statuses, std::vector<int>(kChildren, 0));
    EXPECT_EQ(value_of(STORE_STATE, "counter"), std::to_string(kChildren * kRounds));
    EXPECT_EQ(keys_of(STORE_CONFIG, "child.").size(), size_t(kChildren * kRounds));
}

TEST_F(Store, KilledProcessesLeaveItConsistentAndUnlocked)
{
    // Killed in the middle of a write transaction, holding the writer lock.
    int status = run_in_child([] {
        // The child kills itself while holding the writer lock; run_in_child reports the signal
        // death as -1, and the uncommitted "half" never appears.
        StoreWrite w;
        w.put(STORE_CONFIG, "half", "1");
        kill(getpid(), SIGKILL);
        return 0;
    });
    EXPECT_EQ(status, -1);
    // Killed at random points of a stream of paired updates.
    for (int round = 0; round < 3; round++) {
        // The child commits paired writes of "a" and "b" in an endless loop; only the kill ends
        // it.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (long i = 1;; i++) {
                StoreWrite w;
                w.put(STORE_CONFIG, "a", std::to_string(i));
                w.put(STORE_CONFIG, "b", std::to_string(i));
                w.commit();
            }
        }
        // 20000 + 15000 * round microseconds: 20, 35 and 50 ms, so the kills land at different
        // points of the loop.
        usleep(20000 + 15000 * round);
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    // A writer after them gets the lock (bounded by an alarm instead of hanging).
    EXPECT_EQ(run_in_child([] {
                  // If the lock were never released, SIGALRM kills the child after 10 seconds,
                  // making the status -1 instead of hanging the test.
                  alarm(10);
                  return store_put(STORE_CONFIG, "after", "1") == SYS_ERR_OK ? 0 : 1;
              }),
              0);
    EXPECT_EQ(value_of(STORE_CONFIG, "half"), "<absent>");
    EXPECT_EQ(value_of(STORE_CONFIG, "after"), "1");
    // "a" is present, so at least one commit landed; it equals "b" because both were always
    // written in one transaction.
    EXPECT_NE(value_of(STORE_CONFIG, "a"), "<absent>");
    EXPECT_EQ(value_of(STORE_CONFIG, "a"), value_of(STORE_CONFIG, "b"));
}

// Reads share one read transaction: each read still sees every change
// committed before it, by this process or another one.
TEST_F(Store, ReadsSeeEveryCommittedWrite)
{
    // Four ways to write "seen": store_put, a StoreWrite, another process, and the switchsim
    // command. After each, this process must see the new value through lookup, listing and a
    // rising store_generation, and so must a newly started process.
    struct Case {
        const char *name;
        std::function<void()> write; // puts "seen" under "k"
    } cases[] = {
        {"store_put", [] { ASSERT_EQ(store_put(STORE_CONFIG, "k", "seen"), SYS_ERR_OK); }},
        {"StoreWrite",
         [] {
             StoreWrite w;
             w.put(STORE_CONFIG, "k", "seen");
             // Inside an open StoreWrite, a plain read still sees the committed "before", not the
             // pending change.
             EXPECT_EQ(value_of(STORE_CONFIG, "k"), "before") << "a read during the write";
             ASSERT_EQ(w.commit(), SYS_ERR_OK);
         }},
        {"another process",
         [] {
             ASSERT_EQ(run_in_child([] { return store_put(STORE_CONFIG, "k", "seen") == SYS_ERR_OK ? 0 : 1; }), 0);
         }},
        {"switchsim",
         [] { ASSERT_EQ(run_switchsim("set", sim_test_root(), {"k", "seen"}), 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Resets "k" for each case, so every case starts from the same committed value.
        ASSERT_EQ(store_put(STORE_CONFIG, "k", "before"), SYS_ERR_OK);
        // Reads before the write, so that this process has a snapshot.
        ASSERT_EQ(value_of(STORE_CONFIG, "k"), "before");
        ASSERT_EQ(keys_of(STORE_CONFIG, ""), std::vector<std::string>{"k"});
        // The generation is nonzero, unchanged while nothing is written, and larger after any
        // commit.
        const uint64_t generation = store_generation();
        ASSERT_NE(generation, 0u);
        EXPECT_EQ(store_generation(), generation) << "no write, no other number";
        c.write();
        EXPECT_GT(store_generation(), generation);
        EXPECT_EQ(value_of(STORE_CONFIG, "k"), "seen");
        std::vector<StoreEntry> entries;
        ASSERT_EQ(store_list(STORE_CONFIG, "k", entries), SYS_ERR_OK);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].value, "seen");
        // And a process started afterwards sees it too.
        EXPECT_EQ(run_in_child([] { return value_of(STORE_CONFIG, "k") == "seen" ? 0 : 1; }), 0);
    }
}

// store_each visits keys with the prefix in key order. A callback that returns false stops the
// visit and the result is still SYS_ERR_OK: with stop_after 2, the second call returns false and
// "p.c" is not visited. Database number 7 is refused with SYS_ERR_INPUT.
TEST_F(Store, EachVisitsThePrefixInKeyOrderUntilStopped)
{
    for (const char *k : {"p.b", "p.a", "p.c", "pz", "o"})
        ASSERT_EQ(store_put(STORE_STATE, k, std::string("v") + k), SYS_ERR_OK);
    std::vector<std::string> seen;
    auto collect = [&](size_t stop_after) {
        seen.clear();
        return store_each(STORE_STATE, "p.", [&](std::string_view key, std::string_view value) {
            seen.push_back(std::string(key) + "=" + std::string(value));
            return seen.size() < stop_after;
        });
    };
    EXPECT_EQ(collect(100), SYS_ERR_OK);
    EXPECT_EQ(seen, (std::vector<std::string>{"p.a=vp.a", "p.b=vp.b", "p.c=vp.c"}));
    EXPECT_EQ(collect(2), SYS_ERR_OK);
    EXPECT_EQ(seen, (std::vector<std::string>{"p.a=vp.a", "p.b=vp.b"}));
    EXPECT_EQ(store_each(StoreDb(7), "", [](std::string_view, std::string_view) { return true; }), SYS_ERR_INPUT);

    // Reads within the visit, while another process writes, see the visit's
    // snapshot; the next read after it sees the write.
    seen.clear();
    // A child writes "o" while "p.a" is being visited. Reads inside the callback keep the visit's
    // snapshot, so all three see "vo"; the first read after the visit sees "new".
    EXPECT_EQ(store_each(STORE_STATE, "p.", [&](std::string_view key, std::string_view) {
                  if (key == "p.a") {
                      EXPECT_EQ(run_in_child([] { return store_put(STORE_STATE, "o", "new") == SYS_ERR_OK ? 0 : 1; }),
                                0);
                  }
                  seen.push_back(std::string(key) + "=" + value_of(STORE_STATE, "o"));
                  return true;
              }),
              SYS_ERR_OK);
    EXPECT_EQ(seen, (std::vector<std::string>{"p.a=vo", "p.b=vo", "p.c=vo"}));
    EXPECT_EQ(value_of(STORE_STATE, "o"), "new");
}
