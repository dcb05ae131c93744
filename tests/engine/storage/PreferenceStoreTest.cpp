// Tests of the preference store: typed values and their persistence, change tracking, write
// failures, damaged files, threads and the current store. The kill test is in
// PreferenceStoreCrashTest.cpp.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <ostream>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/storage/PreferenceStore.h"
#include "tests/support/TempFolder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Drives PreferenceStore through its public calls, on a real file in a temporary folder or in
// memory, and judges persistence by closing the store and opening the file again. A typical test
// opens a store, changes keys, calls FlushFrame or Save, lets the store go and reads the values
// back through a second one. The fixture adds raw byte access to the file, a second SQLite
// connection that can block writes, and a search for files that were moved aside. The
// parameterized fixtures build on it to prepare damaged files and blocked companion paths. Error
// counts depend on order: a LogCapture is created after the preparation and before the step whose
// messages are counted.
class PreferenceStoreTest : public ::testing::Test {
protected:
    // Only the path is set here. No file exists until a test opens a store or writes bytes, and
    // every test gets a new fixture object with its own folder.
    void SetUp() override { file_ = dir_ / "prefs.db"; }

public:
    // A failed open is recorded as a test failure, yet the caller still gets a usable in-memory
    // store, so the test can go on without a null check. An open that succeeds without being able
    // to write the file passes here; tests of that case check IsPersistent themselves.
    std::unique_ptr<PreferenceStore> OpenStore() {
        auto store = PreferenceStore::Open(file_);
        EXPECT_TRUE(store.ok()) << store.error();
        return store.ok() ? std::move(store).value() : PreferenceStore::OpenInMemory();
    }

    // Files beside the store whose names mark them as moved aside.
    std::vector<fs::path> AsideFiles() const {
        // The whole file name has to match: eight digits, six digits and an optional number after
        // a further dash. A moved log, whose name ends in "-wal", therefore does not match, and a
        // store moved together with its log counts as one.
        static const std::regex name(R"(prefs\.db\.corrupt-\d{8}-\d{6}(-\d+)?)");
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (std::regex_match(entry.path().filename().string(), name)) found.push_back(entry.path());
        }
        return found;
    }

    // Binary mode keeps the bytes exact for before-and-after comparisons. A path that cannot be
    // opened reads as an empty string.
    static std::string ReadBytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Replaces the whole content, so writing an empty string leaves a file of zero length rather
    // than no file.
    static void WriteBytes(const fs::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // Another connection holding the write lock, as a stuck writer or a failing disk would,
    // until Release.
    class WriteLock {
    public:
        explicit WriteLock(const fs::path& file) {
            EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
            // IMMEDIATE takes the write lock at once. A plain BEGIN would take no lock until its
            // first statement, and the store's writes would still go through.
            EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        ~WriteLock() { Release(); }
        // May be called more than once: the null handle marks the lock as released, so the
        // destructor does nothing after an explicit call. The transaction wrote nothing, so
        // rolling it back leaves the file's content as it was.
        void Release() {
            if (!db_) return;
            EXPECT_EQ(sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db_);
            db_ = nullptr;
        }

    private:
        sqlite3* db_ = nullptr;
    };

    // A real store file with enough rows to span many pages, closed cleanly.
    void WriteRealStore(int keys = 400) {
        // This store is destroyed when the function returns, so callers may read or overwrite the
        // file's bytes straight afterwards.
        auto store = OpenStore();
        // With the default count the values alone take 400 * 200 = 80,000 bytes. The letter
        // follows the index, so key0 holds 200 times 'a' and key27 200 times 'b'; the locked file
        // test relies on the value of key0.
        for (int i = 0; i < keys; ++i) store->SetString("key" + std::to_string(i), std::string(200, 'a' + i % 26));
        ASSERT_TRUE(store->Save());
    }

protected:
    engine::testing::TempFolder dir_{"hole-prefs"};
    fs::path file_;
};

// Compares floats by representation, because == treats 0.0f and -0.0f as equal while their bits
// are 0x00000000 and 0x80000000.
std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// --- Values and their persistence ---

TEST_F(PreferenceStoreTest, EveryTypeSurvivesReopenExactlyIncludingOddKeysAndEdgeValues) {
    const std::vector<std::pair<std::string, std::int32_t>> ints = {
        {"int.min", std::numeric_limits<std::int32_t>::min()},
        {"int.max", std::numeric_limits<std::int32_t>::max()},
        {"int.zero", 0},
        {"int.minusOne", -1},
    };
    const std::vector<std::pair<std::string, float>> floats = {
        {"float.tenth", 0.1f},
        {"float.negativeZero", -0.0f},
        {"float.denormal", std::numeric_limits<float>::denorm_min()},
        {"float.max", std::numeric_limits<float>::max()},
        {"float.lowest", std::numeric_limits<float>::lowest()},
        {"float.inf", std::numeric_limits<float>::infinity()},
        {"float.minusInf", -std::numeric_limits<float>::infinity()},
        {"float.nan", std::numeric_limits<float>::quiet_NaN()},
    };
    // Quotes and SQL text in a key must stay plain data, and "Level" and "level" must remain two
    // keys. The empty key and the empty value are both legal entries, distinct from a missing key.
    const std::vector<std::pair<std::string, std::string>> strings = {
        {"", "the empty key"},
        {"quote'key", "it's"},
        {"\"; DROP TABLE preferences; --", "still here"},
        {"Level", "upper"},
        {"level", "lower"},
        {"ключ 🔑", "значение ✓"},
        {"empty.value", ""},
        {"big.value", std::string(100000, 'x')},
        {std::string(2000, 'k'), "a long key"},
    };

    {
        auto store = OpenStore();
        for (const auto& [key, value] : ints) store->SetInt(key, value);
        for (const auto& [key, value] : floats) store->SetFloat(key, value);
        for (const auto& [key, value] : strings) store->SetString(key, value);
        ASSERT_TRUE(store->FlushFrame());
    }

    auto store = OpenStore();
    // The total is 4 + 8 + 9 = 21, so two keys merged into one, or a stray extra row, would show
    // even if the single reads passed.
    EXPECT_EQ(store->KeyCount(), ints.size() + floats.size() + strings.size());
    // The default of 7 is none of the stored values. With a default of 0, a lost "int.zero" would
    // look like a correct read.
    for (const auto& [key, value] : ints) EXPECT_EQ(store->GetInt(key, 7), value) << key;
    for (const auto& [key, value] : floats) {
        const float read = store->GetFloat(key, 7.0f);
        // NaN compares unequal to everything, itself included, so only its being NaN is checked;
        // the other floats must match bit for bit.
        if (std::isnan(value)) {
            EXPECT_TRUE(std::isnan(read)) << key;
        } else {
            EXPECT_EQ(Bits(read), Bits(value)) << key;
        }
    }
    for (const auto& [key, value] : strings) EXPECT_EQ(store->GetString(key, "default"), value) << key.substr(0, 40);
}

TEST_F(PreferenceStoreTest, MissingKeysAndOtherTypesReadAsTheDefault) {
    auto store = PreferenceStore::OpenInMemory();
    EXPECT_EQ(store->GetInt("missing"), 0);
    EXPECT_EQ(store->GetFloat("missing"), 0.0f);
    EXPECT_EQ(store->GetString("missing"), "");
    EXPECT_EQ(store->GetInt("missing", 5), 5);

    store->SetInt("n", 3);
    store->SetFloat("f", 1.5f);
    store->SetString("s", "12");
    // Each default differs from what a conversion would give: the int 3 must not read as 3.0f, nor
    // the text "12" as 12. A type mismatch behaves like a missing key.
    EXPECT_EQ(store->GetFloat("n", 9.0f), 9.0f);
    EXPECT_EQ(store->GetString("n", "d"), "d");
    EXPECT_EQ(store->GetInt("f", 9), 9);
    EXPECT_EQ(store->GetInt("s", 9), 9);
    EXPECT_EQ(store->GetInt("N", 9), 9);  // keys are case-sensitive
    EXPECT_TRUE(store->HasKey("n"));
    EXPECT_FALSE(store->HasKey("N"));

    // A new type replaces the old value under the same key.
    store->SetString("n", "text");
    EXPECT_EQ(store->GetInt("n", 9), 9);
    EXPECT_EQ(store->GetString("n"), "text");
}

// Each block closes its store before the next one opens the file, so the checks see what was
// written and not what was in memory. Changes within a frame must keep their order: if deletions
// were applied after sets, "c" and later "after" would be missing.
TEST_F(PreferenceStoreTest, DeletionsPersistAndOrderWithinAFrameHolds) {
    {
        auto store = OpenStore();
        store->SetInt("a", 1);
        store->SetInt("b", 2);
        store->SetInt("c", 3);
        ASSERT_TRUE(store->FlushFrame());
        store->DeleteKey("b");
        store->DeleteKey("c");
        store->SetInt("c", 30);  // deleted and set again in the same frame: the set wins
        EXPECT_FALSE(store->HasKey("b"));
        ASSERT_TRUE(store->FlushFrame());
    }
    {
        auto store = OpenStore();
        EXPECT_EQ(store->GetInt("a"), 1);
        EXPECT_FALSE(store->HasKey("b"));
        EXPECT_EQ(store->GetInt("c"), 30);

        // Everything goes, then one key comes back in the same frame.
        store->DeleteAll();
        EXPECT_EQ(store->KeyCount(), 0u);
        store->SetString("after", "kept");
        ASSERT_TRUE(store->FlushFrame());
    }
    auto store = OpenStore();
    EXPECT_EQ(store->KeyCount(), 1u);
    EXPECT_EQ(store->GetString("after"), "kept");
}

TEST_F(PreferenceStoreTest, ClosingWritesWhatIsStillPending) {
    // The temporary store is destroyed at the end of this statement, before the next line opens
    // the file. Nothing flushes in between, so only the closing can have written 42.
    OpenStore()->SetInt("unflushed", 42);
    EXPECT_EQ(OpenStore()->GetInt("unflushed"), 42);
}

// --- Change tracking ---

TEST_F(PreferenceStoreTest, AFrameWithoutChangesWritesNoTransaction) {
    auto store = OpenStore();
    ASSERT_TRUE(store->FlushFrame());
    // flushCount adds up over the life of one store. The values expected in this test run 0, then
    // 1 for the two ints, still 1 after changes without effect, 3 after the two floats and 4 after
    // the first DeleteAll.
    EXPECT_EQ(store->flushCount(), 0u);

    store->SetInt("a", 1);
    store->SetInt("b", 2);
    EXPECT_TRUE(store->HasPendingChanges());
    ASSERT_TRUE(store->FlushFrame());
    EXPECT_EQ(store->flushCount(), 1u);  // one transaction for the whole frame
    EXPECT_FALSE(store->HasPendingChanges());

    // None of these changes anything.
    store->SetInt("a", 1);
    store->DeleteKey("missing");
    ASSERT_TRUE(store->FlushFrame());
    ASSERT_TRUE(store->Save());
    EXPECT_EQ(store->flushCount(), 1u);

    // Same number, other sign: a real change for a float.
    store->SetFloat("z", 0.0f);
    ASSERT_TRUE(store->FlushFrame());
    store->SetFloat("z", -0.0f);
    ASSERT_TRUE(store->FlushFrame());
    EXPECT_EQ(store->flushCount(), 3u);

    store->DeleteAll();
    ASSERT_TRUE(store->FlushFrame());
    store->DeleteAll();  // already empty
    ASSERT_TRUE(store->FlushFrame());
    EXPECT_EQ(store->flushCount(), 4u);
}

// Success from FlushFrame or Save does not by itself mean that a value is on disk: without a file
// both return true and clear the pending changes. IsPersistent is what tells the cases apart.
TEST_F(PreferenceStoreTest, InMemoryStoreKeepsValuesAndFlushesWithoutAFile) {
    auto store = PreferenceStore::OpenInMemory();
    EXPECT_FALSE(store->IsPersistent());
    store->SetString("k", "v");
    EXPECT_TRUE(store->FlushFrame());
    EXPECT_TRUE(store->Save());
    EXPECT_FALSE(store->HasPendingChanges());
    EXPECT_EQ(store->GetString("k"), "v");
}

// --- Write failures ---

TEST_F(PreferenceStoreTest, AFailedWriteIsLoggedOnceAndTheChangesAreWrittenLater) {
    auto store = OpenStore();
    store->SetInt("before", 1);
    ASSERT_TRUE(store->FlushFrame());

    // Taken after "before" has been committed, so the failing frame holds both a new key and the
    // deletion of a key that is really on file.
    WriteLock other(file_);
    LogCapture capture;
    store->SetInt("during", 2);
    store->DeleteKey("before");
    EXPECT_FALSE(store->FlushFrame());
    // The second flush and the Save fail as well, but the log must still hold a single error;
    // otherwise a lasting failure would add one per frame.
    EXPECT_FALSE(store->FlushFrame());
    EXPECT_FALSE(store->Save());
    EXPECT_EQ(capture.Count(LogType::Error), 1);
    EXPECT_TRUE(store->HasPendingChanges());
    EXPECT_EQ(store->GetInt("during"), 2);

    other.Release();
    // No change is made after the release, so this flush can only write what the failed attempts
    // kept. The recovery is logged too, but not as an error.
    EXPECT_TRUE(store->FlushFrame());
    EXPECT_FALSE(store->HasPendingChanges());
    EXPECT_TRUE(capture.Contains("works again"));
    EXPECT_EQ(capture.Count(LogType::Error), 1);

    store.reset();
    auto reopened = OpenStore();
    EXPECT_EQ(reopened->GetInt("during"), 2);
    EXPECT_FALSE(reopened->HasKey("before"));
}

// Pending changes pile up over three failed writes and must end as if applied one by one.
// DeleteAll removes "old" from the file and "first" from the unwritten changes, and "second.int"
// is set and deleted again. What remains is "second", "third" and "fourth", hence the count of 3.
TEST_F(PreferenceStoreTest, ChangesGatheredWhileWritesFailCommitInTheirOrder) {
    auto store = OpenStore();
    store->SetInt("old", 1);
    ASSERT_TRUE(store->Save());

    WriteLock other(file_);
    LogCapture capture;
    // Kept from the failed write, then emptied by a DeleteAll, then more on top of it.
    store->SetInt("first", 1);
    EXPECT_FALSE(store->FlushFrame());
    store->DeleteAll();
    store->SetString("second", "two");
    EXPECT_FALSE(store->Save());
    store->SetInt("second.int", 2);
    store->DeleteKey("second.int");
    store->SetFloat("third", 3.0f);
    EXPECT_FALSE(store->FlushFrame());
    other.Release();
    store->SetInt("fourth", 4);
    EXPECT_TRUE(store->Save());
    EXPECT_EQ(capture.Count(LogType::Error), 1);

    store.reset();
    auto reopened = OpenStore();
    EXPECT_FALSE(reopened->HasKey("old"));
    EXPECT_FALSE(reopened->HasKey("first"));
    EXPECT_FALSE(reopened->HasKey("second.int"));
    EXPECT_EQ(reopened->GetString("second"), "two");
    EXPECT_EQ(reopened->GetFloat("third"), 3.0f);
    EXPECT_EQ(reopened->GetInt("fourth"), 4);
    EXPECT_EQ(reopened->KeyCount(), 3u);
}

TEST_F(PreferenceStoreTest, OversizedTextIsRefusedWithAnError) {
    auto store = PreferenceStore::OpenInMemory();
    LogCapture capture;
    // One byte over the limit, first as a value and then as a key. Each is refused separately with
    // its own error, and neither leaves an entry behind.
    store->SetString("huge", std::string(PreferenceStore::kMaxTextBytes + 1, 'x'));
    store->SetInt(std::string(PreferenceStore::kMaxTextBytes + 1, 'k'), 1);
    EXPECT_FALSE(store->HasKey("huge"));
    EXPECT_EQ(store->KeyCount(), 0u);
    EXPECT_EQ(capture.Count(LogType::Error), 2);
}

// --- Damaged files ---

struct Damage {
    // Also becomes the last part of the test's name, so it must be unique in the table and consist
    // of letters, digits or underscores.
    const char* name;
    // Puts a damaged store at the path (the fixture has already made the folder).
    void (*make)(PreferenceStoreTest& test, const fs::path& file);
};
// GoogleTest finds this overload through the argument's namespace and prints the name instead of
// the raw bytes of the struct.
void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

// Derives from the common fixture so that a test can pass itself to a Damage function, which is
// also why the helpers used there are public.
class PreferenceStoreDamagedFileTest : public PreferenceStoreTest, public ::testing::WithParamInterface<Damage> {};

// Goes straight to SQLite, so the result is a well-formed database and only its schema differs
// from that of a store.
void MakeForeignDatabase(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

const Damage kDamages[] = {
    {"RandomBytes",
     [](PreferenceStoreTest&, const fs::path& file) {
         // The fixed seed gives the same 8192 bytes in every run, so a failure can be repeated.
         std::mt19937 random(7);
         std::string bytes(8192, '\0');
         for (char& c : bytes) c = static_cast<char>(random() & 0xff);
         PreferenceStoreTest::WriteBytes(file, bytes);
     }},
    {"TruncatedDatabase",
     [](PreferenceStoreTest& test, const fs::path& file) {
         test.WriteRealStore();
         const std::string bytes = PreferenceStoreTest::ReadBytes(file);
         // The header at the front survives and still describes the full database, while the pages
         // of the second half are gone. The damage is therefore not visible from the first bytes
         // alone.
         PreferenceStoreTest::WriteBytes(file, bytes.substr(0, bytes.size() / 2));
     }},
    {"GarbledPage",
     [](PreferenceStoreTest& test, const fs::path& file) {
         // Needs the default 400 keys: with over 80,000 bytes in the file, the 3000 overwritten
         // ones start beyond byte 40,000 and end well before the end.
         test.WriteRealStore();
         std::string bytes = PreferenceStoreTest::ReadBytes(file);
         // Overwrite the middle of the file, well past the header page.
         for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 3000; ++i) bytes[i] = '\x5a';
         PreferenceStoreTest::WriteBytes(file, bytes);
     }},
    {"ForeignSchema",
     [](PreferenceStoreTest&, const fs::path& file) {
         MakeForeignDatabase(file, "CREATE TABLE scores(player TEXT, points INTEGER)");
     }},
    {"WrongColumns",
     [](PreferenceStoreTest&, const fs::path& file) {
         // A table called preferences exists here, but with the columns name and data. The table's
         // name alone must not be enough for the file to be accepted.
         MakeForeignDatabase(file, "CREATE TABLE preferences(name TEXT PRIMARY KEY, data BLOB)");
     }},
    {"Directory",
     [](PreferenceStoreTest&, const fs::path& file) {
         // The entry inside proves later that the folder was moved with its content and not
         // deleted and made anew.
         fs::create_directories(file / "inside");
     }},
    // SQLite calls this "unsupported file format" (a plain error code, not corruption).
    {"SchemaFormatOutOfRange",
     [](PreferenceStoreTest& test, const fs::path& file) {
         test.WriteRealStore(10);
         std::string bytes = PreferenceStoreTest::ReadBytes(file);
         // The four bytes 0, 0, 0, 99 read as 99, while SQLite knows formats 1 to 4. The rest of
         // the file stays intact, so ten keys are enough.
         bytes[44] = 0;  // the schema format number, big-endian, at offset 44 of the header
         bytes[45] = 0;
         bytes[46] = 0;
         bytes[47] = 99;
         PreferenceStoreTest::WriteBytes(file, bytes);
     }},
};

TEST_P(PreferenceStoreDamagedFileTest, IsMovedAsideWithOneErrorAndTheStoreStartsEmptyOnAFreshFile) {
    // Runs before any LogCapture exists, so messages logged while the damage is being made do not
    // count towards the single expected error.
    GetParam().make(*this, file_);
    const bool wasDirectory = fs::is_directory(file_);
    // Kept to show that the moved file is the damaged one byte for byte. A folder has no bytes to
    // compare and is checked through its inner entry instead.
    const std::string original = wasDirectory ? std::string() : ReadBytes(file_);

    {
        LogCapture capture;
        auto store = PreferenceStore::Open(file_);
        ASSERT_TRUE(store.ok()) << store.error();
        EXPECT_EQ((*store)->KeyCount(), 0u);
        EXPECT_EQ(capture.Count(LogType::Error), 1);
        EXPECT_EQ(capture.Count(LogType::Error, "moved aside"), 1);
        (*store)->SetInt("fresh", 1);
    }

    // The store was closed at the end of the block above, which also wrote "fresh" without an
    // explicit flush. The reopening below depends on that.
    const auto aside = AsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    if (wasDirectory) {
        EXPECT_TRUE(fs::exists(aside[0] / "inside"));
    } else {
        EXPECT_TRUE(ReadBytes(aside[0]) == original) << "the moved file was changed";
    }

    // The next start is an ordinary one: no error, no second move.
    LogCapture capture;
    auto store = OpenStore();
    EXPECT_EQ(store->GetInt("fresh"), 1);
    EXPECT_EQ(capture.Count(LogType::Error), 0);
    EXPECT_EQ(AsideFiles().size(), 1u);
}

// The generator turns the table's names into test names, so a failure shows the kind of damage
// instead of an index.
INSTANTIATE_TEST_SUITE_P(Kinds, PreferenceStoreDamagedFileTest, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreferenceStoreTest, TheLogOfADamagedFileIsNotReplayedIntoTheFreshOne) {
    // A log with a committed frame, copied while the store is open (closing folds it in),
    // beside a main file whose other pages are garbled.
    WriteRealStore();
    const fs::path wal = file_.string() + "-wal";
    const fs::path savedWal = dir_ / "saved-wal";
    {
        auto store = OpenStore();
        store->SetString("stale", "from the damaged file");
        ASSERT_TRUE(store->FlushFrame());
        // The copy has to be taken after the flush, so that the frame is in the log, and before
        // the block ends, because closing the last connection merges the log and removes it.
        fs::copy_file(wal, savedWal);
    }
    std::string bytes = ReadBytes(file_);
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 3000; ++i) bytes[i] = '\x5a';
    WriteBytes(file_, bytes);
    // Put back only after the store is closed and the main file garbled. SQLite finds a log by its
    // name beside the database, so a log left here could be applied to the new file, and "stale"
    // would come back.
    fs::copy_file(savedWal, wal, fs::copy_options::overwrite_existing);

    {
        LogCapture capture;
        auto store = OpenStore();
        EXPECT_EQ(store->KeyCount(), 0u);
        EXPECT_EQ(capture.Count(LogType::Error), 1);
    }
    const auto aside = AsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    // The log has to move under the same new name as its database, which keeps the damaged pair
    // together and clears the path for the fresh store.
    EXPECT_TRUE(fs::exists(aside[0].string() + "-wal"));

    LogCapture capture;
    EXPECT_EQ(OpenStore()->KeyCount(), 0u);
    EXPECT_EQ(capture.Count(LogType::Error), 0);
}

TEST_F(PreferenceStoreTest, AnEmptyFileIsAnEmptyStoreNotDamage) {
    // SQLite takes a file of zero length for a new, empty database, so this must open without an
    // error and without anything being moved.
    WriteBytes(file_, "");
    LogCapture capture;
    auto store = OpenStore();
    store->SetInt("k", 1);
    ASSERT_TRUE(store->FlushFrame());
    EXPECT_EQ(capture.Count(LogType::Error), 0);
    EXPECT_TRUE(AsideFiles().empty());
}

// --- Conditions of the moment: the file is left as it is and written once it can be ---

// A player's level on file, closed cleanly (no log, no shared memory beside it).
constexpr const char* kLevel = "player.level";

TEST_F(PreferenceStoreTest, AFileLockedByAnotherProcessIsLeftAloneAndWrittenOnceReleased) {
    WriteRealStore(10);
    // A rollback-journal writer holding an exclusive lock keeps everyone else out of the file.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
    // The journal mode comes first because in WAL mode even an exclusive transaction lets readers
    // in. The switch needs to be the only connection to the file, which holds since WriteRealStore
    // has closed its store.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode=DELETE; PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const std::string before = ReadBytes(file_);

    LogCapture capture;
    auto store = OpenStore();
    EXPECT_FALSE(store->IsPersistent());
    // Its lock keeps readers out too: nothing of the file is known, so what it holds wins over
    // what this store sets meanwhile, and only keys it does not hold are added.
    EXPECT_EQ(store->KeyCount(), 0u);
    EXPECT_EQ(capture.Count(LogType::Error), 1);
    // Together with the total of 1 above, this and the next check show that one single message
    // carries both texts.
    EXPECT_EQ(capture.Count(LogType::Error, "cannot be written now"), 1);
    EXPECT_EQ(capture.Count(LogType::Error, "could not be read either"), 1);
    store->SetString("key0", "set while locked");
    store->SetInt("new", 1);
    EXPECT_FALSE(store->Save());
    EXPECT_TRUE(store->HasPendingChanges());
    EXPECT_TRUE(AsideFiles().empty());
    EXPECT_TRUE(ReadBytes(file_) == before) << "the locked file was changed";
    EXPECT_EQ(capture.Count(LogType::Error), 1) << "said once";

    // Ending the transaction and closing the connection frees the file, so the next Save can read
    // it for the first time and merge the waiting changes into it.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(store->Save());
    EXPECT_TRUE(store->IsPersistent());
    store.reset();
    auto reopened = OpenStore();
    // The file's 10 keys plus "new" make 11. "key0" was set on both sides, and the file's 200
    // letters win over "set while locked".
    EXPECT_EQ(reopened->KeyCount(), 11u);
    EXPECT_EQ(reopened->GetInt("new"), 1);
    EXPECT_EQ(reopened->GetString("key0"), std::string(200, 'a'));
}

// A folder where SQLite keeps the store's log or its shared memory: the store's own bytes are
// fine, but nothing can be written (the shared memory one even lets every write fail at once).
class PreferenceStoreCompanionFolderTest : public PreferenceStoreTest,
                                           public ::testing::WithParamInterface<const char*> {};

TEST_P(PreferenceStoreCompanionFolderTest, LeavesTheStoreInPlaceSavesNothingAndWritesTheLevelOnceItIsGone) {
    {
        auto store = OpenStore();
        store->SetInt(kLevel, 3);
        ASSERT_TRUE(store->Save());
    }
    // Makes sure the companion name is free, since the next lines create a folder under exactly
    // that name.
    ASSERT_FALSE(fs::exists(file_.string() + "-shm"));
    // The parameter is a suffix, giving prefs.db-wal or prefs.db-shm, the names SQLite derives
    // from the database path.
    const fs::path folder = file_.string() + GetParam();
    // A folder with content cannot be removed by a simple delete, and the inner entry shows later
    // that the store did not clear it away.
    fs::create_directories(folder / "inside");
    const std::string before = ReadBytes(file_);

    LogCapture capture;
    auto store = OpenStore();
    EXPECT_EQ(store->GetInt(kLevel), 3) << "the player's level is kept";
    EXPECT_FALSE(store->IsPersistent());
    EXPECT_EQ(capture.Count(LogType::Error), 1);
    EXPECT_EQ(capture.Count(LogType::Error, "cannot be written now"), 1);
    EXPECT_EQ(capture.Count(LogType::Error, "is a folder"), 1);
    EXPECT_EQ(capture.Count(LogType::Error, "damaged"), 0);
    // Two won rounds: no frame and no save claims to be on file.
    for (int level : {4, 5}) {
        store->SetInt(kLevel, level);
        EXPECT_FALSE(store->FlushFrame());
        EXPECT_FALSE(store->Save());
    }
    EXPECT_EQ(capture.Count(LogType::Error), 1) << "said once";
    EXPECT_TRUE(ReadBytes(file_) == before);
    EXPECT_TRUE(AsideFiles().empty());
    EXPECT_TRUE(fs::exists(folder / "inside"));

    // Frames try again now and then on their own.
    fs::remove_all(folder);
    bool written = false;
    // Not every frame has to try the file, so up to 1000 are allowed and the loop stops at the
    // first that succeeds. No value is set in between: the level written is the 5 left over from
    // the failed saves.
    for (int frame = 0; frame < 1000 && !written; ++frame) written = store->FlushFrame();
    EXPECT_TRUE(written);
    EXPECT_TRUE(capture.Contains("can be written again"));
    store.reset();

    // A separate capture, so that the error from the first opening is not counted against this
    // one.
    LogCapture reopening;
    EXPECT_EQ(OpenStore()->GetInt(kLevel), 5);
    EXPECT_EQ(reopening.Count(LogType::Error), 0);
    EXPECT_TRUE(AsideFiles().empty());
}

// Adding 1 to the parameter skips its dash, which a test name may not contain, and leaves "wal" or
// "shm".
INSTANTIATE_TEST_SUITE_P(Companions, PreferenceStoreCompanionFolderTest, ::testing::Values("-wal", "-shm"),
                         [](const auto& info) { return std::string(info.param + 1); });

TEST_F(PreferenceStoreTest, AFolderThatCannotBeMadeFailsWithoutLogging) {
    WriteBytes(dir_ / "plain-file", "x");
    LogCapture capture;
    // The parent is an ordinary file, so no folder can be made there. Unlike a locked or blocked
    // store, this is returned as an error without a log entry, which leaves the reporting to the
    // caller.
    auto store = PreferenceStore::Open(dir_ / "plain-file" / "prefs.db");
    EXPECT_FALSE(store.ok());
    EXPECT_EQ(capture.Count(LogType::Error), 0);
    EXPECT_EQ(ReadBytes(dir_ / "plain-file"), "x");
}

// --- Threads and the current store ---

TEST_F(PreferenceStoreTest, OtherThreadsWriteWhileTheMainThreadFlushes) {
    constexpr int kThreads = 4;
    constexpr int kWrites = 500;
    {
        auto store = OpenStore();
        std::vector<std::thread> writers;
        for (int t = 0; t < kThreads; ++t) {
            // The thread number is captured by value because the loop variable changes while the
            // threads run. The store is captured by reference and outlives them, since they are
            // joined inside this block.
            writers.emplace_back([&store, t] {
                for (int i = 0; i < kWrites; ++i) {
                    store->SetInt("t" + std::to_string(t) + "." + std::to_string(i), i);
                    (void)store->GetInt("t0.0");
                }
            });
        }
        // These flushes overlap with the writers on purpose. How much each one catches depends on
        // timing, so the results are ignored.
        for (int frame = 0; frame < 50; ++frame) (void)store->FlushFrame();
        // Joining comes before the Save, so that no write can arrive after it, and before the
        // store is destroyed.
        for (auto& writer : writers) writer.join();
        ASSERT_TRUE(store->Save());
    }
    auto store = OpenStore();
    // The threads use separate keys, 4 * 500 = 2000 in all, so a change lost between a write and a
    // flush shows as a lower count.
    EXPECT_EQ(store->KeyCount(), static_cast<std::size_t>(kThreads * kWrites));
    EXPECT_EQ(store->GetInt("t3.499"), 499);
}

TEST_F(PreferenceStoreTest, CurrentIsInMemoryUntilSetAndFollowsSetCurrent) {
    // The current store is shared by the whole process, so it is reset first in case something
    // else has set it.
    PreferenceStore::SetCurrent(nullptr);
    EXPECT_FALSE(PreferenceStore::Current().IsPersistent());
    PreferenceStore::Current().SetInt("memory", 1);

    PreferenceStore::SetCurrent(OpenStore());
    EXPECT_TRUE(PreferenceStore::Current().IsPersistent());
    // Values do not move from one current store to the next: "memory" stays behind with the store
    // it was set in.
    EXPECT_FALSE(PreferenceStore::Current().HasKey("memory"));
    PreferenceStore::Current().SetInt("file", 2);

    // Replacing the current store writes what it still had pending.
    PreferenceStore::SetCurrent(nullptr);
    EXPECT_FALSE(PreferenceStore::Current().IsPersistent());
    EXPECT_EQ(OpenStore()->GetInt("file"), 2);
}

TEST_F(PreferenceStoreTest, TheCurrentStoreIsSafeToUseFromOtherThreadsWhileItIsReplaced) {
    // One thread keeps the reference it took once, the other asks for the store each time.
    std::atomic<bool> stop{false};
    auto write = [&stop](bool takeOnce) {
        // The keeping thread uses this one address across all the replacements below, so what
        // Current returns has to stay usable after the store behind it has changed.
        PreferenceStore* kept = &PreferenceStore::Current();
        for (std::int32_t i = 0; !stop.load(); ++i) {
            PreferenceStore& store = takeOnce ? *kept : PreferenceStore::Current();
            store.SetInt(takeOnce ? "kept" : "asked", i);
            (void)store.GetString("text");
            store.DeleteKey("gone");
        }
    };
    std::thread keeping(write, true);
    std::thread asking(write, false);
    // Many quick replacements make it likely that some fall in the middle of a call from the two
    // threads. Each new store holds a different text, so their reads touch data that is being
    // exchanged.
    for (int i = 0; i < 300; ++i) {
        auto next = PreferenceStore::OpenInMemory();
        next->SetString("text", "store " + std::to_string(i));
        PreferenceStore::SetCurrent(std::move(next));
    }
    PreferenceStore::SetCurrent(OpenStore());
    // The argument is evaluated before the call, so this opens the file a second time while the
    // previous store on it is still the current one.
    PreferenceStore::SetCurrent(OpenStore());
    stop = true;
    // Both threads must have ended before the checks below, which look at the current store
    // without interference from other writers.
    keeping.join();
    asking.join();

    // A reference taken before a replacement reaches the store that replaced it.
    PreferenceStore& before = PreferenceStore::Current();
    PreferenceStore::SetCurrent(OpenStore());
    before.SetInt("after", 3);
    EXPECT_TRUE(before.IsPersistent());
    EXPECT_EQ(PreferenceStore::Current().GetInt("after"), 3);
    // Writes the pending "after" to the file and leaves an in-memory store as current, so no store
    // on this test's folder stays behind when the folder is removed.
    PreferenceStore::SetCurrent(nullptr);
    EXPECT_FALSE(before.IsPersistent());
    EXPECT_EQ(OpenStore()->GetInt("after"), 3);
}

}  // namespace
}  // namespace engine
