#include "engine/storage/PreferenceStore.h"

// Sections:
//   1. SQLite handles and helpers
//   2. Damaged files: naming and moving aside
//   3. Opening and loading
//   4. Typed access
//   5. Writing to disk
//   6. The current store

#include <sqlite3.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/log/Debug.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// 1. SQLite handles and helpers
// ---------------------------------------------------------------------------------------------

namespace {

// The type column of a row. Zero is left unused so that a row with no type never reads as one.
constexpr int kTypeInt = 1;
constexpr int kTypeFloat = 2;
constexpr int kTypeString = 3;

// Waiting for a lock held by another connection: generous at open (start-up), short per frame
// because a frame must not stall, and a failed write is simply tried again next frame.
constexpr int kOpenBusyTimeoutMs = 500;
constexpr int kFrameBusyTimeoutMs = 10;

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

struct ConnectionDeleter {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionDeleter>;

// Error codes that say the file itself cannot be used as a database. Everything else (busy,
// locked, out of memory, disk full, read-only) is a condition of the moment: the file is left
// alone so that nothing saved is thrown away because another process held a lock.
bool IsDamage(int code) {
    switch (code & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
        case SQLITE_FORMAT:
            return true;
        default:
            return false;
    }
}

std::string PathText(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

std::filesystem::path WithSuffix(const std::filesystem::path& path, std::string_view suffix) {
    std::filesystem::path result = path;
    result += std::string(suffix);
    return result;
}

bool Exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found &&
           !ec;
}

// Floats compare by bits: 0 and -0 are different values to store, and a NaN equals itself.
bool SameValue(const PreferenceStore::Value& a, const PreferenceStore::Value& b) {
    if (a.index() != b.index()) return false;
    if (const float* fa = std::get_if<float>(&a)) {
        return std::bit_cast<std::uint32_t>(*fa) == std::bit_cast<std::uint32_t>(std::get<float>(b));
    }
    return a == b;
}

}  // namespace

struct PreferenceStore::Backend {
    Connection db;
    // Declared after `db` so that they are finalized before the connection closes.
    Statement begin;
    Statement commit;
    Statement rollback;
    Statement upsert;
    Statement remove;
    Statement clear;
};

// ---------------------------------------------------------------------------------------------
// 2. Damaged files: naming and moving aside
// ---------------------------------------------------------------------------------------------

namespace {

// SQLite's companion files. A write-ahead log left by the damaged file must never be replayed
// into the fresh one, so each goes aside with it.
constexpr std::string_view kCompanions[] = {"-wal", "-shm", "-journal"};

std::string UtcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    return std::string(text, length);
}

// Renames the file (and its companions) to "<name>.corrupt-<UTC time>" beside it.
Result<std::filesystem::path> MoveAside(const std::filesystem::path& file) {
    const std::string stamp = UtcStamp();
    std::filesystem::path aside = WithSuffix(file, ".corrupt-" + stamp);
    // Two damaged files within one second must not overwrite each other's evidence.
    for (int n = 2; Exists(aside) || Exists(WithSuffix(aside, "-wal")); ++n) {
        aside = WithSuffix(file, ".corrupt-" + stamp + "-" + std::to_string(n));
    }

    std::error_code ec;
    std::filesystem::rename(file, aside, ec);
    if (ec) return Result<std::filesystem::path>::Fail("renaming failed: " + ec.message());

    for (std::string_view companion : kCompanions) {
        const std::filesystem::path from = WithSuffix(file, companion);
        if (!Exists(from)) continue;
        std::filesystem::rename(from, WithSuffix(aside, companion), ec);
        if (ec) {
            std::filesystem::remove(from, ec);
            if (ec) {
                return Result<std::filesystem::path>::Fail("could not clear " + PathText(from) + ": " +
                                                           ec.message());
            }
        }
    }
    return aside;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// 3. Opening and loading
// ---------------------------------------------------------------------------------------------

PreferenceStore::PreferenceStore() = default;

PreferenceStore::~PreferenceStore() {
    std::lock_guard lock(mutex_);
    FlushLocked();
}

std::unique_ptr<PreferenceStore> PreferenceStore::OpenInMemory() {
    return std::unique_ptr<PreferenceStore>(new PreferenceStore());
}

Result<std::unique_ptr<PreferenceStore>> PreferenceStore::Open(const std::filesystem::path& file) {
    using R = Result<std::unique_ptr<PreferenceStore>>;
    if (file.empty() || !file.has_filename()) return R::Fail("PreferenceStore: no file name given");

    std::error_code ec;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec) {
            return R::Fail("PreferenceStore: could not create the folder of " + PathText(file) + ": " +
                           ec.message());
        }
    }

    std::string damage;
    R first = OpenFile(file, damage);
    if (first.ok() || damage.empty()) return first;

    Result<std::filesystem::path> aside = MoveAside(file);
    if (!aside) {
        return R::Fail("PreferenceStore: " + PathText(file) + " is damaged (" + damage +
                       ") and could not be moved aside: " + aside.error());
    }
    Debug::LogError("PreferenceStore: " + PathText(file) + " could not be read (" + damage +
                    "); it was moved aside to " + PathText(*aside) + " and the preferences start empty.");

    std::string freshDamage;
    R fresh = OpenFile(file, freshDamage);
    if (!fresh.ok()) return R::Fail("PreferenceStore: could not start a fresh file: " + fresh.error());
    return fresh;
}

Result<std::unique_ptr<PreferenceStore>> PreferenceStore::OpenFile(const std::filesystem::path& file,
                                                                   std::string& damage) {
    using R = Result<std::unique_ptr<PreferenceStore>>;
    damage.clear();

    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        damage = "it is a directory, not a file";
        return R::Fail(damage);
    }

    sqlite3* raw = nullptr;
    const int openCode = sqlite3_open_v2(file.c_str(), &raw,
                                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                         nullptr);
    Connection db(raw);
    // Turns an SQLite failure into either damage (the caller moves the file aside) or a plain
    // failure (the file is left as it is).
    auto fail = [&](int code, std::string_view step) {
        std::string message = std::string(step) + ": " + (db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(code));
        if (IsDamage(code) && Exists(file)) {
            damage = message;
            return R::Fail(damage);
        }
        return R::Fail("PreferenceStore: could not open " + PathText(file) + " (" + message + ")");
    };
    if (openCode != SQLITE_OK) return fail(openCode, "open");
    sqlite3_extended_result_codes(db.get(), 1);
    // Until the file has passed its checks, closing must not fold the log into it: a damaged
    // file and its log go aside exactly as they were found.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db.get(), kOpenBusyTimeoutMs);

    auto prepare = [&](const char* sql, Statement& out) {
        sqlite3_stmt* statement = nullptr;
        const int code = sqlite3_prepare_v3(db.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
        out.reset(statement);
        return code;
    };
    auto exec = [&](const char* sql) { return sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr); };

    // Damage is found now, at start-up, rather than by a read in the middle of a game. The
    // first statement reads the header, so a file of random bytes shows here. The checks only
    // read: a file that turns out damaged is moved aside exactly as it was found.
    {
        Statement check;
        int code = prepare("PRAGMA quick_check", check);
        if (code != SQLITE_OK) return fail(code, "integrity check");
        code = sqlite3_step(check.get());
        if (code != SQLITE_ROW) return fail(code, "integrity check");
        const unsigned char* text = sqlite3_column_text(check.get(), 0);
        const std::string verdict = text ? reinterpret_cast<const char*>(text) : "";
        if (verdict != "ok") {
            damage = "integrity check: " + verdict;
            return R::Fail(damage);
        }
    }

    // The schema: our one table with its three columns, or an empty database to set up.
    {
        Statement info;
        int code = prepare("PRAGMA table_info(preferences)", info);
        if (code != SQLITE_OK) return fail(code, "schema");
        std::vector<std::string> columns;
        bool keyIsPrimary = false;
        while ((code = sqlite3_step(info.get())) == SQLITE_ROW) {
            const unsigned char* name = sqlite3_column_text(info.get(), 1);
            columns.emplace_back(name ? reinterpret_cast<const char*>(name) : "");
            if (columns.size() == 1) keyIsPrimary = sqlite3_column_int(info.get(), 5) == 1;
        }
        if (code != SQLITE_DONE) return fail(code, "schema");

        if (columns.empty()) {
            Statement count;
            code = prepare("SELECT count(*) FROM sqlite_master", count);
            if (code != SQLITE_OK) return fail(code, "schema");
            code = sqlite3_step(count.get());
            if (code != SQLITE_ROW) return fail(code, "schema");
            if (sqlite3_column_int64(count.get(), 0) != 0) {
                damage = "it holds other tables and no preference table";
                return R::Fail(damage);
            }
            // user_version marks the layout, so that a later layout can be told apart.
            code = exec(
                "CREATE TABLE preferences(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) "
                "WITHOUT ROWID; PRAGMA user_version=1;");
            if (code != SQLITE_OK) return fail(code, "create table");
        } else if (columns != std::vector<std::string>{"key", "type", "value"} || !keyIsPrimary) {
            damage = "its preference table has an unknown layout";
            return R::Fail(damage);
        }
    }

    // WAL lets a commit be one append to the log: a killed process leaves either the whole
    // frame's transaction or none of it, and the next open replays or drops it.
    {
        Statement mode;
        int code = prepare("PRAGMA journal_mode=WAL", mode);
        if (code != SQLITE_OK) return fail(code, "journal mode");
        code = sqlite3_step(mode.get());
        if (code != SQLITE_ROW) return fail(code, "journal mode");
        const unsigned char* text = sqlite3_column_text(mode.get(), 0);
        const std::string chosen = text ? reinterpret_cast<const char*>(text) : "";
        if (chosen != "wal") {
            Debug::LogWarning("PreferenceStore: " + PathText(file) + " runs in journal mode '" + chosen +
                              "', not WAL; writes stay atomic but are slower.");
        }
    }
    if (sqlite3_db_readonly(db.get(), "main") == 1) {
        return R::Fail("PreferenceStore: " + PathText(file) + " can only be read, not written");
    }
    // With WAL, NORMAL keeps every committed transaction through a killed process; only a
    // power loss can drop the last commits, and Save checkpoints to close that gap.
    if (int code = exec("PRAGMA synchronous=NORMAL"); code != SQLITE_OK) return fail(code, "synchronous");

    auto store = std::unique_ptr<PreferenceStore>(new PreferenceStore());
    std::size_t skipped = 0;
    {
        Statement select;
        int code = prepare("SELECT key, type, value FROM preferences", select);
        if (code != SQLITE_OK) return fail(code, "load");
        sqlite3_stmt* row = select.get();
        while ((code = sqlite3_step(row)) == SQLITE_ROW) {
            if (sqlite3_column_type(row, 0) != SQLITE_TEXT) {
                ++skipped;
                continue;
            }
            std::string key(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)),
                            static_cast<std::size_t>(sqlite3_column_bytes(row, 0)));
            const int type = sqlite3_column_int(row, 1);
            const int storage = sqlite3_column_type(row, 2);
            if (type == kTypeInt && storage == SQLITE_INTEGER) {
                const sqlite3_int64 value = sqlite3_column_int64(row, 2);
                if (value < std::numeric_limits<std::int32_t>::min() ||
                    value > std::numeric_limits<std::int32_t>::max()) {
                    ++skipped;
                    continue;
                }
                store->values_.emplace(std::move(key), static_cast<std::int32_t>(value));
            } else if (type == kTypeFloat && storage == SQLITE_NULL) {
                // SQLite keeps no NaN: a NaN float is written as NULL.
                store->values_.emplace(std::move(key), std::numeric_limits<float>::quiet_NaN());
            } else if (type == kTypeFloat && storage == SQLITE_FLOAT) {
                const double value = sqlite3_column_double(row, 2);
                // Converting a finite double beyond the float range would be undefined.
                if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
                    ++skipped;
                    continue;
                }
                store->values_.emplace(std::move(key), static_cast<float>(value));
            } else if (type == kTypeString && storage == SQLITE_TEXT) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 2));
                store->values_.emplace(std::move(key),
                                       std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(row, 2))));
            } else {
                ++skipped;
            }
        }
        if (code != SQLITE_DONE) return fail(code, "load");
    }
    if (skipped > 0) {
        Debug::LogWarning("PreferenceStore: " + std::to_string(skipped) + " entries of " + PathText(file) +
                          " hold no valid value and were skipped.");
    }

    auto backend = std::make_unique<Backend>();
    const std::pair<const char*, Statement*> statements[] = {
        {"BEGIN IMMEDIATE", &backend->begin},
        {"COMMIT", &backend->commit},
        {"ROLLBACK", &backend->rollback},
        {"INSERT OR REPLACE INTO preferences(key, type, value) VALUES(?1, ?2, ?3)", &backend->upsert},
        {"DELETE FROM preferences WHERE key = ?1", &backend->remove},
        {"DELETE FROM preferences", &backend->clear},
    };
    for (const auto& [sql, statement] : statements) {
        if (int code = prepare(sql, *statement); code != SQLITE_OK) return fail(code, "prepare");
    }
    sqlite3_busy_timeout(db.get(), kFrameBusyTimeoutMs);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    backend->db = std::move(db);
    store->backend_ = std::move(backend);
    store->path_ = file;
    return store;
}

// ---------------------------------------------------------------------------------------------
// 4. Typed access
// ---------------------------------------------------------------------------------------------

template <class T>
T PreferenceStore::Get(std::string_view key, T defaultValue) const {
    std::lock_guard lock(mutex_);
    const auto found = values_.find(key);
    if (found == values_.end()) return defaultValue;
    if (const T* value = std::get_if<T>(&found->second)) return *value;
    return defaultValue;
}

std::int32_t PreferenceStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
    return Get<std::int32_t>(key, defaultValue);
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
    return Get<float>(key, defaultValue);
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
    std::lock_guard lock(mutex_);
    const auto found = values_.find(key);
    if (found != values_.end()) {
        if (const std::string* value = std::get_if<std::string>(&found->second)) return *value;
    }
    return std::string(defaultValue);
}

void PreferenceStore::SetInt(std::string_view key, std::int32_t value) { Set(key, value); }
void PreferenceStore::SetFloat(std::string_view key, float value) { Set(key, value); }

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    if (value.size() > kMaxTextBytes) {
        Debug::LogError("PreferenceStore: the text for key '" + std::string(key.substr(0, 64)) + "' is " +
                        std::to_string(value.size()) + " bytes, more than the store keeps; it was not set.");
        return;
    }
    Set(key, std::string(value));
}

void PreferenceStore::Set(std::string_view key, Value value) {
    if (key.size() > kMaxTextBytes) {
        Debug::LogError("PreferenceStore: a key of " + std::to_string(key.size()) +
                        " bytes is longer than the store keeps; it was not set.");
        return;
    }
    std::lock_guard lock(mutex_);
    const auto found = values_.find(key);
    if (found != values_.end()) {
        // Game code often writes the same value every frame; that must not cost a transaction.
        if (SameValue(found->second, value)) return;
        found->second = std::move(value);
    } else {
        values_.emplace(std::string(key), std::move(value));
    }
    if (dirtyKeys_.find(key) == dirtyKeys_.end()) dirtyKeys_.emplace(key);
}

bool PreferenceStore::HasKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
}

void PreferenceStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    const auto found = values_.find(key);
    if (found == values_.end()) return;
    values_.erase(found);
    if (dirtyKeys_.find(key) == dirtyKeys_.end()) dirtyKeys_.emplace(key);
}

void PreferenceStore::DeleteAll() {
    std::lock_guard lock(mutex_);
    // The table mirrors the file plus what is pending, so an empty table with nothing pending
    // means the file is empty too.
    if (values_.empty() && dirtyKeys_.empty() && !clearAll_) return;
    values_.clear();
    dirtyKeys_.clear();
    clearAll_ = true;
}

// ---------------------------------------------------------------------------------------------
// 5. Writing to disk
// ---------------------------------------------------------------------------------------------

bool PreferenceStore::FlushFrame() {
    std::lock_guard lock(mutex_);
    return FlushLocked();
}

bool PreferenceStore::Save() {
    std::lock_guard lock(mutex_);
    if (!FlushLocked()) return false;
    if (backend_ && commitsSinceCheckpoint_ > 0) {
        // A checkpoint syncs the log and then the database file: after it, a power loss keeps
        // what was saved. Its failure loses nothing (the commits are in the log), so it warns.
        const int code = sqlite3_wal_checkpoint_v2(backend_->db.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                                   nullptr, nullptr);
        if (code == SQLITE_OK) {
            commitsSinceCheckpoint_ = 0;
        } else {
            Debug::LogWarning("PreferenceStore: checkpoint of " + PathText(path_) +
                              " failed: " + sqlite3_errmsg(backend_->db.get()));
        }
    }
    return true;
}

bool PreferenceStore::FlushLocked() {
    if (!clearAll_ && dirtyKeys_.empty()) return true;
    if (!backend_) {
        dirtyKeys_.clear();
        clearAll_ = false;
        ++flushCount_;
        return true;
    }

    sqlite3* db = backend_->db.get();
    std::string failure;
    auto run = [&](sqlite3_stmt* statement) {
        const int code = sqlite3_step(statement);
        if (code != SQLITE_DONE && failure.empty()) failure = sqlite3_errmsg(db);
        sqlite3_reset(statement);
        return code == SQLITE_DONE;
    };
    // Keys and values are always bound, never spliced into the text of a statement.
    auto bindText = [](sqlite3_stmt* statement, int index, const std::string& text) {
        return sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    };

    bool ok = run(backend_->begin.get());
    if (ok && clearAll_) ok = run(backend_->clear.get());
    for (auto key = dirtyKeys_.begin(); ok && key != dirtyKeys_.end(); ++key) {
        const auto found = values_.find(*key);
        if (found == values_.end()) {
            sqlite3_stmt* remove = backend_->remove.get();
            ok = bindText(remove, 1, *key) == SQLITE_OK && run(remove);
            continue;
        }
        sqlite3_stmt* upsert = backend_->upsert.get();
        int code = bindText(upsert, 1, *key);
        const Value& value = found->second;
        if (const std::int32_t* number = std::get_if<std::int32_t>(&value)) {
            if (code == SQLITE_OK) code = sqlite3_bind_int(upsert, 2, kTypeInt);
            if (code == SQLITE_OK) code = sqlite3_bind_int(upsert, 3, *number);
        } else if (const float* real = std::get_if<float>(&value)) {
            if (code == SQLITE_OK) code = sqlite3_bind_int(upsert, 2, kTypeFloat);
            if (code == SQLITE_OK) {
                code = std::isnan(*real) ? sqlite3_bind_null(upsert, 3)
                                         : sqlite3_bind_double(upsert, 3, static_cast<double>(*real));
            }
        } else {
            if (code == SQLITE_OK) code = sqlite3_bind_int(upsert, 2, kTypeString);
            if (code == SQLITE_OK) code = bindText(upsert, 3, std::get<std::string>(value));
        }
        if (code != SQLITE_OK && failure.empty()) failure = sqlite3_errmsg(db);
        ok = code == SQLITE_OK && run(upsert);
    }
    if (ok) ok = run(backend_->commit.get());
    sqlite3_clear_bindings(backend_->upsert.get());
    sqlite3_clear_bindings(backend_->remove.get());

    if (!ok) {
        if (sqlite3_get_autocommit(db) == 0) run(backend_->rollback.get());
        if (failedFlushes_++ == 0) {
            const std::size_t pending = dirtyKeys_.size() + (clearAll_ ? 1 : 0);
            Debug::LogError("PreferenceStore: could not write " + std::to_string(pending) + " changes to " +
                            PathText(path_) + " (" + failure +
                            "); they are kept and written again at the next save.");
        }
        return false;
    }

    if (failedFlushes_ > 0) {
        Debug::Log("PreferenceStore: writing to " + PathText(path_) + " works again after " +
                   std::to_string(failedFlushes_) + " failed attempts.");
        failedFlushes_ = 0;
    }
    dirtyKeys_.clear();
    clearAll_ = false;
    ++flushCount_;
    ++commitsSinceCheckpoint_;
    return true;
}

std::uint64_t PreferenceStore::flushCount() const {
    std::lock_guard lock(mutex_);
    return flushCount_;
}

bool PreferenceStore::HasPendingChanges() const {
    std::lock_guard lock(mutex_);
    return clearAll_ || !dirtyKeys_.empty();
}

std::size_t PreferenceStore::KeyCount() const {
    std::lock_guard lock(mutex_);
    return values_.size();
}

// ---------------------------------------------------------------------------------------------
// 6. The current store
// ---------------------------------------------------------------------------------------------

namespace {

struct CurrentSlot {
    std::mutex mutex;
    std::unique_ptr<PreferenceStore> store;
};

CurrentSlot& Slot() {
    // Never destroyed: the publisher's threads may still reach the store while the process
    // exits. The host saves on quit, so nothing waits for a destructor here.
    static CurrentSlot* slot = new CurrentSlot();
    return *slot;
}

}  // namespace

PreferenceStore& PreferenceStore::Current() {
    CurrentSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    if (!slot.store) slot.store = OpenInMemory();
    return *slot.store;
}

void PreferenceStore::SetCurrent(std::unique_ptr<PreferenceStore> store) {
    CurrentSlot& slot = Slot();
    std::unique_ptr<PreferenceStore> previous;
    {
        std::lock_guard lock(slot.mutex);
        previous = std::exchange(slot.store, std::move(store));
    }
    // `previous` writes its pending changes as it goes, outside the slot's lock.
}

}  // namespace engine
