#include "engine/storage/PreferenceStore.h"

// Sections:
//   1. SQLite handles and helpers
//   2. Damaged files: naming and moving aside
//   3. Opening and loading
//   4. Typed access
//   5. Writing to disk
//   6. The current store

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <limits>
#include <system_error>
#include <thread>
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

// Waiting for a lock held by another connection: generous at open (start-up) and for the
// checkpointer, short per frame because a frame must not stall, and a failed write is simply
// tried again next frame.
constexpr int kOpenBusyTimeoutMs = 500;
constexpr int kFrameBusyRetries = 10;  // of about 1 ms each
constexpr int kCheckpointBusyTimeoutMs = 1000;
// A file that could not be written at open is opened again at every Save and after this many
// flushes with changes pending (ten seconds at 60 frames a second).
constexpr std::uint32_t kReopenEveryFlushes = 600;
// How long a frame waits for the writer's brief hold on the queue (the writer may be preempted
// while it holds it) before its changes wait in the table for a later frame.
constexpr std::chrono::microseconds kFrameQueueWait{300};

// Takes `lock` unless that takes until `deadline`; spins, as a frame should not sleep.
bool LockBefore(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point deadline) {
    while (!lock.try_lock()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
    }
    return true;
}

// The log is folded into the file by the checkpointer once it holds this many pages (4 MiB at
// the default page size). Should the checkpointer fall this many times behind (a reader of
// another process holding the log), the committing thread checkpoints itself so the log stays bounded.
constexpr int kCheckpointPages = 1000;
constexpr int kCheckpointPagesHardLimit = 10 * kCheckpointPages;
// Tries at restarting the log between frame writes before frame writes are held off for the
// pages written meanwhile.
constexpr int kRestartTries = 4;
// Once the log restarts, its file is cut back to this size.
constexpr const char* kJournalSizeLimit = "PRAGMA journal_size_limit=4194304";

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

struct ConnectionDeleter {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionDeleter>;

// Conditions of the moment: another process holds a lock, the disk is full, memory ran out,
// the file, its folder or a companion file may not be written or opened. The file is left
// alone then, so that nothing saved is thrown away because the disk was full for a moment.
// Every other failure (corrupt pages, not a database, an unsupported file format, a read
// error, ...) means the file's own bytes cannot be used as our store, and it is set aside.
// `systemError` is the errno behind an I/O failure: "disk I/O error" on a full disk is a
// condition of the moment, a read error (EIO) is damage.
bool IsConditionOfTheMoment(int code, int systemError) {
    if (code == SQLITE_IOERR_NOMEM) return true;
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_FULL:
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
        case SQLITE_INTERRUPT:
        case SQLITE_PROTOCOL:
        case SQLITE_CANTOPEN:  // a file could not be opened at all: nothing of its bytes was read
            return true;
        case SQLITE_IOERR:
            switch (systemError) {
                case ENOSPC:
                case EDQUOT:
                case EROFS:
                case EACCES:
                case EPERM:
                case EISDIR:
                case ENOMEM:
                case EMFILE:
                case ENFILE:
                case EBUSY:
                case EAGAIN:
                case EINTR:
                    return true;
                default:
                    return false;
            }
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

// One key's change as the writer commits it, copied out of the table. The key and a text are
// kept in the batch's bytes.
struct Change {
    std::size_t key = 0;  // offset in the batch's bytes
    std::size_t keySize = 0;
    std::size_t text = 0;
    std::size_t textSize = 0;
    int type = 0;  // 0: deleted; otherwise kTypeInt, kTypeFloat or kTypeString
    std::int32_t number = 0;
    float real = 0.0f;
};

// The changes of one or more whole frames, committed as one transaction. A batch keeps the
// capacity of its list and of its bytes from batch to batch, so that a warm frame allocates
// nothing to hand its changes over.
struct Batch {
    bool clearAll = false;  // the table is emptied before the changes
    std::vector<Change> changes;
    std::string bytes;         // the keys and texts of the changes, one after another
    std::uint64_t frames = 0;  // frame writes it holds

    Batch() {
        changes.reserve(1024);
        bytes.reserve(64u * 1024u);
    }
    bool empty() const { return frames == 0; }
    std::string_view Key(const Change& change) const { return {bytes.data() + change.key, change.keySize}; }
    std::string_view Text(const Change& change) const { return {bytes.data() + change.text, change.textSize}; }
    Change& Add(std::string_view key) {
        Change& change = changes.emplace_back();
        change.key = bytes.size();
        change.keySize = key.size();
        bytes.append(key);
        return change;
    }
    void Clear() {
        clearAll = false;
        changes.clear();
        bytes.clear();
        frames = 0;
    }
    // `later` goes after this batch's changes (instead of them, when it empties the table).
    void Append(const Batch& later) {
        const std::uint64_t held = frames + later.frames;
        if (later.clearAll) {
            Clear();
            clearAll = true;
        }
        const std::size_t base = bytes.size();
        bytes.append(later.bytes);
        for (Change change : later.changes) {
            change.key += base;
            change.text += base;
            changes.push_back(change);
        }
        frames = held;
    }
};

}  // namespace

// Three threads share a file. The frame thread commits a frame's changes on the frame
// connection itself while nothing else is under way, so that a completed frame is on file. While
// the checkpointer is at work or the writer still commits earlier frames, it copies them into a
// batch instead and hands it to the writer thread, which commits on the same connection: a
// frame never waits for the disk's syncs, and several frames handed over meanwhile go as one
// transaction without the frame after them paying for it. The checkpointer's own connection
// folds the log into the file, so that the syncs a checkpoint needs hold up neither. The frame
// connection never checkpoints (its log hook replaces SQLite's automatic checkpoint) and does
// not restart the log either, which would sync the log's header: once the log is folded in,
// the checkpointer keeps the frame connection out for a moment (`writeMutex`), folds in the few
// pages written meanwhile and writes one page itself, which starts the log afresh.
struct PreferenceStore::Backend {
    Connection db;
    // Declared after `db` so that they are finalized before the connection closes.
    Statement begin;
    Statement commit;
    Statement rollback;
    Statement upsert;
    Statement remove;
    Statement clear;

    // The checkpointer. Its connection is used under `checkpointMutex` only: by the worker, by
    // Save (which checkpoints at once on its own thread) and by the writer's fallback.
    Connection checkpointDb;
    Statement restartBegin;
    Statement restartWrite;
    Statement restartCommit;
    std::mutex checkpointMutex;
    // Held for each commit (the frame thread only tries it) and by the checkpointer while it
    // restarts the log.
    std::mutex writeMutex;
    std::mutex wakeMutex;
    std::condition_variable wake;
    bool wanted = false;
    bool stopping = false;
    // From the commit that wakes the checkpointer until it has nothing left to do: its syncs
    // slow every write to the disk meanwhile, so frames do not wait for their commits then.
    std::atomic<bool> checkpointing{false};
    // The log's length in pages after the last commit (written by the writer).
    std::atomic<int> committedPages{0};
    std::thread worker;

    // The writer. Everything below is guarded by `queueMutex`. The connection `db` is the
    // writer's while it is busy; the flushing thread uses it only while the writer is idle and
    // it holds `queueMutex`, so that the writer cannot start meanwhile.
    std::mutex queueMutex;
    std::condition_variable queueWake;  // the writer: work, a retry or the stop
    std::condition_variable queueIdle;  // those who wait for the writer
    Batch queued;   // handed over and not yet taken
    Batch writing;  // the writer's own while it commits
    bool writerBusy = false;
    bool writerStopping = false;
    // The last commit failed: its changes are back at the head of `queued`, and the writer
    // waits for the next flush before it tries again.
    bool writeFailed = false;
    bool retryWanted = false;
    std::uint64_t attempts = 0;
    std::uint64_t failedAttempts = 0;  // in a row
    std::uint64_t recoveredAfter = 0;  // failed attempts before the last success, not yet logged
    std::string failure;               // the first error of the streak
    std::uint64_t committedFrames = 0;
    std::thread writer;

    Backend() = default;
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    ~Backend() {
        if (writer.joinable()) {
            {
                std::lock_guard lock(queueMutex);
                writerStopping = true;
            }
            queueWake.notify_one();
            writer.join();
        }
        if (worker.joinable()) {
            {
                std::lock_guard lock(wakeMutex);
                stopping = true;
            }
            wake.notify_one();
            worker.join();
        }
        // What is left in the log goes into the file, synced, before the connections close.
        if (checkpointDb) Checkpoint(nullptr);
    }

    // Called by the frame connection after each commit with the pages now in the log. It
    // wakes the checkpointer: no lock that a checkpoint holds, no allocation.
    static int LogCommitted(void* self, sqlite3*, const char*, int pages) {
        auto* backend = static_cast<Backend*>(self);
        backend->committedPages.store(pages, std::memory_order_release);
        if (pages >= kCheckpointPagesHardLimit && backend->checkpointDb) {
            // Only when the checkpointer is not at it itself (it may be waiting for this write).
            std::unique_lock idle(backend->checkpointMutex, std::try_to_lock);
            if (idle) backend->CheckpointLocked(nullptr, false);
        } else if (pages >= kCheckpointPages) {
            {
                std::lock_guard lock(backend->wakeMutex);
                backend->wanted = true;
                backend->checkpointing.store(true, std::memory_order_release);
            }
            backend->wake.notify_one();
        }
        return SQLITE_OK;
    }

    // The frame connection's busy handler: a short wait for another process's lock; a failed
    // write is tried again at the next flush.
    static int FrameBusy(void*, int attempts) {
        if (attempts >= kFrameBusyRetries) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 1;
    }

    void RunWriter() {
        std::unique_lock lock(queueMutex);
        for (;;) {
            queueWake.wait(lock, [this] {
                return writerStopping || (!queued.empty() && (!writeFailed || retryWanted));
            });
            if (writerStopping) return;
            retryWanted = false;
            std::swap(queued, writing);
            writerBusy = true;
            lock.unlock();
            std::string message;
            bool ok = false;
            {
                std::lock_guard writingLock(writeMutex);
                ok = Commit(writing, message);
            }
            lock.lock();
            writerBusy = false;
            Finish(ok, message);
        }
    }

    // After a commit of `writing`, under `queueMutex`: a success clears it, a failure puts its
    // changes back at the head of `queued` for the next try.
    void Finish(bool ok, std::string& message) {
        ++attempts;
        if (ok) {
            committedFrames += writing.frames;
            writing.Clear();
            writeFailed = false;
            if (failedAttempts > 0) recoveredAfter = failedAttempts;
            failedAttempts = 0;
        } else {
            // Kept ahead of what was handed over meanwhile, for the next try.
            writing.Append(queued);
            std::swap(writing, queued);
            writing.Clear();
            writeFailed = true;
            if (failedAttempts++ == 0) failure = std::move(message);
        }
        queueIdle.notify_all();
    }

    // One transaction for the batch, under `writeMutex`. Keys and values are always bound,
    // never spliced into the text of a statement. Returns false with the error text in
    // `failure`, rolled back.
    bool Commit(const Batch& batch, std::string& failure) {
        sqlite3* connection = db.get();
        auto run = [&](sqlite3_stmt* statement) {
            const int code = sqlite3_step(statement);
            if (code != SQLITE_DONE && failure.empty()) failure = sqlite3_errmsg(connection);
            sqlite3_reset(statement);
            return code == SQLITE_DONE;
        };
        auto bindText = [](sqlite3_stmt* statement, int index, std::string_view text) {
            return sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        };

        bool ok = run(begin.get());
        if (ok && batch.clearAll) ok = run(clear.get());
        for (std::size_t i = 0; ok && i < batch.changes.size(); ++i) {
            const Change& change = batch.changes[i];
            if (change.type == 0) {
                ok = bindText(remove.get(), 1, batch.Key(change)) == SQLITE_OK && run(remove.get());
                continue;
            }
            sqlite3_stmt* statement = upsert.get();
            int code = bindText(statement, 1, batch.Key(change));
            if (code == SQLITE_OK) code = sqlite3_bind_int(statement, 2, change.type);
            if (code == SQLITE_OK) {
                if (change.type == kTypeInt) {
                    code = sqlite3_bind_int(statement, 3, change.number);
                } else if (change.type == kTypeFloat) {
                    code = std::isnan(change.real) ? sqlite3_bind_null(statement, 3)
                                                   : sqlite3_bind_double(statement, 3, static_cast<double>(change.real));
                } else {
                    code = bindText(statement, 3, batch.Text(change));
                }
            }
            if (code != SQLITE_OK && failure.empty()) failure = sqlite3_errmsg(connection);
            ok = code == SQLITE_OK && run(statement);
        }
        if (ok) ok = run(commit.get());
        sqlite3_clear_bindings(upsert.get());
        sqlite3_clear_bindings(remove.get());
        if (!ok && sqlite3_get_autocommit(connection) == 0) run(rollback.get());
        return ok;
    }

    void Run() {
        std::unique_lock lock(wakeMutex);
        for (;;) {
            wake.wait(lock, [this] { return wanted || stopping; });
            if (stopping) return;
            wanted = false;
            lock.unlock();
            Checkpoint(nullptr, /*restart=*/true);
            lock.lock();
            if (!wanted) checkpointing.store(false, std::memory_order_release);
        }
    }

    // A passive checkpoint on the checkpointer's connection, which syncs the log and then the
    // file. With `restart`, a complete checkpoint is followed by the one-page write that starts
    // the log afresh. Returns the SQLite code; `message` gets the error text.
    int Checkpoint(std::string* message, bool restart = false) {
        std::lock_guard lock(checkpointMutex);
        return CheckpointLocked(message, restart);
    }

    int CheckpointLocked(std::string* message, bool restart) {
        int logPages = 0;
        int donePages = 0;
        int code = sqlite3_wal_checkpoint_v2(checkpointDb.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages,
                                             &donePages);
        // Restarting needs the whole log in the file while no frame writes. Frames go on writing
        // during the bulk of the work; writes are held off only when the log is complete, for
        // the one-page write (a few tries), or at last for the few pages written meanwhile.
        for (int attempt = 0; restart && code == SQLITE_OK && logPages > 0 && donePages == logPages; ++attempt) {
            std::unique_lock writing(writeMutex);
            if (committedPages.load(std::memory_order_acquire) <= logPages) {
                RestartLog();
                break;
            }
            if (attempt == kRestartTries) {
                code = sqlite3_wal_checkpoint_v2(checkpointDb.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages,
                                                 &donePages);
                if (code == SQLITE_OK && donePages == logPages) RestartLog();
                break;
            }
            writing.unlock();
            code = sqlite3_wal_checkpoint_v2(checkpointDb.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages,
                                             &donePages);
        }
        if (code != SQLITE_OK && message) *message = sqlite3_errmsg(checkpointDb.get());
        return code;
    }

    // Best effort (a writer of another process may hold the lock; the log then simply goes on).
    void RestartLog() {
        if (sqlite3_step(restartBegin.get()) == SQLITE_DONE) {
            const bool written = sqlite3_step(restartWrite.get()) == SQLITE_DONE;
            sqlite3_reset(restartWrite.get());
            if (!written || sqlite3_step(restartCommit.get()) != SQLITE_DONE) {
                sqlite3_exec(checkpointDb.get(), "ROLLBACK", nullptr, nullptr, nullptr);
            }
            sqlite3_reset(restartCommit.get());
        }
        sqlite3_reset(restartBegin.get());
    }
};

// The table and everything that belongs to one file. A store's contents move as a whole
// (SetCurrent), so they live apart from the store's mutex.
struct PreferenceStore::State {
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
    };
    // A deleted key stays as an entry that is not `present` until its deletion is written, so
    // that the bookkeeping of a change never allocates once the key is known.
    struct Entry {
        Value value;
        bool present = true;
        bool dirty = false;
    };
    using Table = std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>>;

    State() { dirty.reserve(1024); }

    Table values;
    // Entries changed since the last successful write, in order of their first change. Node
    // pointers stay valid while the table grows; the vector keeps its capacity when cleared.
    std::vector<Table::value_type*> dirty;
    std::size_t presentKeys = 0;
    // DeleteAll happened since the last successful write: the table is emptied first.
    bool clearAll = false;
    std::uint64_t flushCount = 0;
    std::uint64_t commitsSinceCheckpoint = 0;
    // The writer's current streak of failures has been logged: only its first failure is, so
    // that a full disk does not write an error line every frame.
    bool failureLogged = false;
    std::unique_ptr<Backend> backend;
    // The file could not be used at open for a condition of the moment (a full disk, a
    // companion that is a folder, a read-only folder, another process's lock): the store holds
    // what could be read of it, writes nothing and opens the file again later.
    bool waiting = false;
    // What was read while waiting is the file's content as it stands, so the changes made on
    // top of it win once the file opens; otherwise the file's values win.
    bool readWhileWaiting = false;
    std::uint32_t flushesSinceTry = 0;

    bool HasChanges() const { return clearAll || !dirty.empty(); }

    void MarkDirty(Table::value_type& entry) {
        if (entry.second.dirty) return;
        entry.second.dirty = true;
        dirty.push_back(&entry);
    }

    // Copies the changes into `batch` after what it already holds, as one more frame write.
    void CopyChanges(Batch& batch) const {
        if (clearAll) {
            const std::uint64_t frames = batch.frames;
            batch.Clear();  // what came before is emptied anyway
            batch.clearAll = true;
            batch.frames = frames;
        }
        for (const Table::value_type* entry : dirty) {
            Change& change = batch.Add(entry->first);
            const Entry& e = entry->second;
            if (!e.present) {
                change.type = 0;
            } else if (const std::int32_t* number = std::get_if<std::int32_t>(&e.value)) {
                change.type = kTypeInt;
                change.number = *number;
            } else if (const float* real = std::get_if<float>(&e.value)) {
                change.type = kTypeFloat;
                change.real = *real;
            } else {
                const std::string& text = std::get<std::string>(e.value);
                change.type = kTypeString;
                change.text = batch.bytes.size();
                change.textSize = text.size();
                batch.bytes.append(text);
            }
        }
        ++batch.frames;
    }

    // Loads the rows of the preference table into `table` (which it does not empty). Rows whose
    // type and value do not fit are counted in `skipped`. Returns SQLITE_DONE once all are read.
    static int Load(sqlite3* db, Table& table, std::size_t& skipped);
    // Reads the file's preferences into `table` without writing to it, for a file that cannot
    // be written now. False when what it holds could not be read.
    static bool ReadWithoutWriting(const std::filesystem::path& file, Table& table);

    // Takes the table of the file just opened, and its backend, in place of what was read
    // while waiting; the changes made meanwhile stay pending on top of it (see
    // `readWhileWaiting`).
    void Attach(State&& opened) {
        Table merged = std::move(opened.values);
        std::vector<Table::value_type*> changed;
        changed.reserve(dirty.capacity());
        if (clearAll && readWhileWaiting) {
            merged = std::move(values);  // the file is emptied first anyway
            changed = std::move(dirty);
        } else {
            clearAll = false;
            for (Table::value_type* entry : dirty) {
                auto found = merged.find(entry->first);
                if (found != merged.end() && !readWhileWaiting) {
                    continue;  // nothing of the file was known: what it holds wins
                }
                if (found == merged.end()) {
                    found = merged.emplace(entry->first, entry->second).first;
                } else {
                    found->second = entry->second;
                }
                changed.push_back(&*found);
            }
        }
        values = std::move(merged);
        dirty = std::move(changed);
        presentKeys = 0;
        for (const auto& [key, entry] : values) presentKeys += entry.present ? 1 : 0;
        backend = std::move(opened.backend);
        waiting = false;
    }

    // After a successful write: deletions are forgotten, the rest is clean.
    void Written() {
        for (Table::value_type* entry : dirty) {
            entry->second.dirty = false;
            if (!entry->second.present) values.erase(values.find(entry->first));
        }
        dirty.clear();
        clearAll = false;
    }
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

PreferenceStore::PreferenceStore() : state_(std::make_unique<State>()) {}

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

    std::string condition;
    R opened = OpenUsable(file, condition);
    if (opened.ok() || condition.empty()) return opened;

    // A condition of the moment: the file stays as it is, the game goes on with what can be
    // read of it, and the file is opened again later.
    auto store = std::unique_ptr<PreferenceStore>(new PreferenceStore());
    State& s = *store->state_;
    s.waiting = true;
    s.readWhileWaiting = State::ReadWithoutWriting(file, s.values);
    s.presentKeys = s.values.size();
    store->path_ = file;
    Debug::LogError("PreferenceStore: " + PathText(file) + " cannot be written now (" + condition +
                    "); it is left as it is, " +
                    (s.readWhileWaiting ? "the game goes on with its preferences"
                                        : "its preferences could not be read either, the game goes on without them") +
                    " and saves nothing until it can be written again, which is tried again later.");
    return store;
}

Result<std::unique_ptr<PreferenceStore>> PreferenceStore::OpenUsable(const std::filesystem::path& file,
                                                                     std::string& condition) {
    using R = Result<std::unique_ptr<PreferenceStore>>;
    condition.clear();
    std::string damage;
    R first = OpenFile(file, damage);
    if (first.ok()) return first;
    if (damage.empty()) {
        condition = first.error();
        return first;
    }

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

namespace {

// A path as an SQLite URI, every byte outside the unreserved characters escaped.
std::string FileUri(const std::filesystem::path& file) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const unsigned char c : file.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xf];
        }
    }
    return uri;
}

}  // namespace

bool PreferenceStore::State::ReadWithoutWriting(const std::filesystem::path& file, Table& table) {
    if (!Exists(file)) return true;  // nothing on file yet
    auto read = [&](const std::string& name, int flags) {
        sqlite3* raw = nullptr;
        int code = sqlite3_open_v2(name.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | flags, nullptr);
        Connection db(raw);
        if (code != SQLITE_OK) return code;
        sqlite3_extended_result_codes(db.get(), 1);
        sqlite3_busy_timeout(db.get(), kOpenBusyTimeoutMs);
        std::size_t skipped = 0;
        Table rows;
        code = Load(db.get(), rows, skipped);
        if (code == SQLITE_DONE) table = std::move(rows);
        return code;
    };
    // As any reader would, log included: this respects another process's locks.
    const int code = read(file.string(), 0);
    if (code == SQLITE_DONE) return true;
    if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED) return false;
    // That needs the log's shared memory, which a full disk cannot hold. Without a log to replay
    // or a journal to roll back (a cleanly closed store has neither), the file alone is the
    // store and can be read as it lies.
    auto holdsNothing = [&](std::string_view companion) {
        std::error_code ec;
        const std::filesystem::path path = WithSuffix(file, companion);
        return !std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) == 0;
    };
    if (!holdsNothing("-wal") || !holdsNothing("-journal")) return false;
    return read(FileUri(file) + "?immutable=1", SQLITE_OPEN_URI) == SQLITE_DONE;
}

bool PreferenceStore::ReopenLocked(bool now) {
    State& s = *state_;
    if (!now && (!s.HasChanges() || ++s.flushesSinceTry < kReopenEveryFlushes)) return false;
    s.flushesSinceTry = 0;
    std::string condition;
    auto opened = OpenUsable(path_, condition);
    if (!opened) return false;  // said once at open
    s.Attach(std::move(*(*opened)->state_));
    Debug::Log("PreferenceStore: " + PathText(path_) + " can be written again; what changed meanwhile is saved now.");
    return true;
}

int PreferenceStore::State::Load(sqlite3* db, Table& table, std::size_t& skipped) {
    sqlite3_stmt* raw = nullptr;
    int code = sqlite3_prepare_v2(db, "SELECT key, type, value FROM preferences", -1, &raw, nullptr);
    Statement select(raw);
    if (code != SQLITE_OK) return code;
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
            table.emplace(std::move(key), State::Entry{static_cast<std::int32_t>(value)});
        } else if (type == kTypeFloat && storage == SQLITE_NULL) {
            // SQLite keeps no NaN: a NaN float is written as NULL.
            table.emplace(std::move(key), State::Entry{std::numeric_limits<float>::quiet_NaN()});
        } else if (type == kTypeFloat && storage == SQLITE_FLOAT) {
            const double value = sqlite3_column_double(row, 2);
            // Converting a finite double beyond the float range would be undefined.
            if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
                ++skipped;
                continue;
            }
            table.emplace(std::move(key), State::Entry{static_cast<float>(value)});
        } else if (type == kTypeString && storage == SQLITE_TEXT) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 2));
            table.emplace(std::move(key), State::Entry{std::string(
                                              text, static_cast<std::size_t>(sqlite3_column_bytes(row, 2)))});
        } else {
            ++skipped;
        }
    }
    return code;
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

    // A companion that is not a file (a folder named like the log or its shared memory) keeps
    // SQLite from writing, or from reading the log, until it is gone: the file itself is fine.
    for (std::string_view companion : kCompanions) {
        const std::filesystem::path path = WithSuffix(file, companion);
        const auto type = std::filesystem::symlink_status(path, ec).type();
        if (!ec && type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::regular) {
            return R::Fail(PathText(path) + (type == std::filesystem::file_type::directory ? " is a folder"
                                                                                            : " is no plain file") +
                           " and keeps it from being written");
        }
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
        const int systemError = db ? sqlite3_system_errno(db.get()) : 0;
        const int kind = code & 0xff;
        if (systemError != 0 && (kind == SQLITE_IOERR || kind == SQLITE_CANTOPEN)) {
            message += ", " + std::generic_category().message(systemError);
        }
        // SQLite names the companion it could not make, not why: a folder that may not be
        // written (read-only, or not ours) is the usual reason.
        const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
        if ((kind == SQLITE_CANTOPEN || kind == SQLITE_READONLY) && access(folder.c_str(), W_OK) != 0) {
            message += "; its folder cannot be written (" + std::generic_category().message(errno) + ")";
        }
        if (!IsConditionOfTheMoment(code, systemError) && Exists(file)) {
            damage = message;
            return R::Fail(damage);
        }
        return R::Fail(message);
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
        return R::Fail("it can only be read, not written");
    }
    // With WAL, NORMAL keeps every committed transaction through a killed process; only a
    // power loss can drop the last commits, and Save checkpoints to close that gap.
    if (int code = exec("PRAGMA synchronous=NORMAL"); code != SQLITE_OK) return fail(code, "synchronous");
    // Taking the write lock (and giving it back, which writes nothing) shows at start-up that
    // the frames can be written: a log that cannot be written, a shared memory that can only be
    // read, another process's write lock.
    if (int code = exec("BEGIN IMMEDIATE"); code != SQLITE_OK) return fail(code, "write check");
    exec("ROLLBACK");

    auto store = std::unique_ptr<PreferenceStore>(new PreferenceStore());
    State::Table& table = store->state_->values;
    std::size_t skipped = 0;
    if (int code = State::Load(db.get(), table, skipped); code != SQLITE_DONE) return fail(code, "load");
    store->state_->presentKeys = table.size();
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
    exec(kJournalSizeLimit);

    // The checkpointer's connection. Without it the frame connection keeps SQLite's automatic
    // checkpoint: slower frames now and then, but nothing is lost.
    sqlite3* rawCheckpoint = nullptr;
    const int checkpointOpen = sqlite3_open_v2(file.c_str(), &rawCheckpoint, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                               nullptr);
    Connection checkpointDb(rawCheckpoint);
    bool checkpointerReady = checkpointOpen == SQLITE_OK;
    if (checkpointerReady) {
        sqlite3* c = checkpointDb.get();
        sqlite3_extended_result_codes(c, 1);
        sqlite3_busy_timeout(c, kCheckpointBusyTimeoutMs);
        auto prepareOn = [c](const char* sql, Statement& out) {
            sqlite3_stmt* statement = nullptr;
            const int code = sqlite3_prepare_v3(c, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
            out.reset(statement);
            return code == SQLITE_OK;
        };
        // Rewriting the layout number with its own value writes page 1 and nothing else: the
        // smallest write that makes SQLite start the log afresh.
        std::string rewriteVersion = "PRAGMA user_version=1";
        {
            Statement version;
            if (prepare("PRAGMA user_version", version) == SQLITE_OK && sqlite3_step(version.get()) == SQLITE_ROW) {
                rewriteVersion = "PRAGMA user_version=" + std::to_string(sqlite3_column_int(version.get(), 0));
            }
        }
        checkpointerReady = sqlite3_exec(c, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) == SQLITE_OK &&
                            sqlite3_exec(c, kJournalSizeLimit, nullptr, nullptr, nullptr) == SQLITE_OK &&
                            prepareOn("BEGIN IMMEDIATE", backend->restartBegin) &&
                            prepareOn(rewriteVersion.c_str(), backend->restartWrite) &&
                            prepareOn("COMMIT", backend->restartCommit);
    }
    if (checkpointerReady) {
        backend->checkpointDb = std::move(checkpointDb);
        sqlite3_wal_hook(db.get(), &Backend::LogCommitted, backend.get());
    } else {
        backend->restartBegin.reset();
        backend->restartWrite.reset();
        backend->restartCommit.reset();
        checkpointDb.reset();
        Debug::LogWarning("PreferenceStore: the checkpointer of " + PathText(file) +
                          " could not start; frames checkpoint the log themselves.");
    }
    sqlite3_busy_handler(db.get(), &Backend::FrameBusy, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    backend->db = std::move(db);
    backend->writer = std::thread([b = backend.get()] { b->RunWriter(); });
    if (backend->checkpointDb) backend->worker = std::thread([b = backend.get()] { b->Run(); });
    store->state_->backend = std::move(backend);
    store->path_ = file;
    return store;
}

// ---------------------------------------------------------------------------------------------
// 4. Typed access
// ---------------------------------------------------------------------------------------------

namespace {

// Floats compare by bits: 0 and -0 are different values to store, and a NaN equals itself.
bool Holds(const PreferenceStore::Value& held, std::int32_t value) {
    const std::int32_t* number = std::get_if<std::int32_t>(&held);
    return number && *number == value;
}
bool Holds(const PreferenceStore::Value& held, float value) {
    const float* real = std::get_if<float>(&held);
    return real && std::bit_cast<std::uint32_t>(*real) == std::bit_cast<std::uint32_t>(value);
}
bool Holds(const PreferenceStore::Value& held, std::string_view value) {
    const std::string* text = std::get_if<std::string>(&held);
    return text && *text == value;
}

// In place, so that a text keeps its buffer when a new text of the same size comes.
void Assign(PreferenceStore::Value& held, std::int32_t value) { held = value; }
void Assign(PreferenceStore::Value& held, float value) { held = value; }
void Assign(PreferenceStore::Value& held, std::string_view value) {
    if (std::string* text = std::get_if<std::string>(&held)) {
        text->assign(value);
    } else {
        held.emplace<std::string>(value);
    }
}

}  // namespace

template <class T>
T PreferenceStore::Get(std::string_view key, T defaultValue) const {
    std::lock_guard lock(mutex_);
    const auto found = state_->values.find(key);
    if (found == state_->values.end() || !found->second.present) return defaultValue;
    if (const T* value = std::get_if<T>(&found->second.value)) return *value;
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
    const auto found = state_->values.find(key);
    if (found != state_->values.end() && found->second.present) {
        if (const std::string* value = std::get_if<std::string>(&found->second.value)) return *value;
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
    Set(key, value);
}

template <class T>
void PreferenceStore::Set(std::string_view key, const T& value) {
    if (key.size() > kMaxTextBytes) {
        Debug::LogError("PreferenceStore: a key of " + std::to_string(key.size()) +
                        " bytes is longer than the store keeps; it was not set.");
        return;
    }
    std::lock_guard lock(mutex_);
    State& s = *state_;
    auto found = s.values.find(key);
    if (found == s.values.end()) {
        found = s.values.emplace(std::string(key), State::Entry{}).first;
        Assign(found->second.value, value);
        ++s.presentKeys;
    } else if (!found->second.present) {
        Assign(found->second.value, value);
        found->second.present = true;
        ++s.presentKeys;
    } else {
        // Game code often writes the same value every frame; that must not cost a transaction.
        if (Holds(found->second.value, value)) return;
        Assign(found->second.value, value);
    }
    s.MarkDirty(*found);
}

bool PreferenceStore::HasKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto found = state_->values.find(key);
    return found != state_->values.end() && found->second.present;
}

void PreferenceStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    State& s = *state_;
    const auto found = s.values.find(key);
    if (found == s.values.end() || !found->second.present) return;
    found->second.present = false;
    found->second.value = std::int32_t{0};  // the text's memory goes now
    --s.presentKeys;
    s.MarkDirty(*found);
}

void PreferenceStore::DeleteAll() {
    std::lock_guard lock(mutex_);
    State& s = *state_;
    // The table mirrors the file plus what is pending, so an empty table with nothing pending
    // means the file is empty too.
    if (s.values.empty() && !s.clearAll) return;
    s.values.clear();
    s.dirty.clear();
    s.presentKeys = 0;
    s.clearAll = true;
}

// ---------------------------------------------------------------------------------------------
// 5. Writing to disk
// ---------------------------------------------------------------------------------------------

bool PreferenceStore::FlushFrame() {
    std::lock_guard lock(mutex_);
    return FlushLocked(/*wait=*/false);
}

bool PreferenceStore::Save() {
    std::lock_guard lock(mutex_);
    if (!FlushLocked()) return false;
    State& s = *state_;
    if (s.backend && s.commitsSinceCheckpoint > 0) {
        // A checkpoint syncs the log and then the database file: after it, a power loss keeps
        // what was saved. Its failure loses nothing (the commits are in the log), so it warns.
        std::string message;
        const int code = s.backend->checkpointDb
                             ? s.backend->Checkpoint(&message)
                             : sqlite3_wal_checkpoint_v2(s.backend->db.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                                         nullptr, nullptr);
        if (code == SQLITE_OK) {
            s.commitsSinceCheckpoint = 0;
        } else {
            if (message.empty()) message = sqlite3_errmsg(s.backend->db.get());
            Debug::LogWarning("PreferenceStore: checkpoint of " + PathText(path_) + " failed: " + message);
        }
    }
    return true;
}

bool PreferenceStore::FlushLocked(bool wait) {
    State& s = *state_;
    // A file that could not be written at open is opened again now and then, and at every
    // Save: until it opens, the changes stay pending and nothing counts as written.
    if (!s.backend && s.waiting && !ReopenLocked(wait)) return !s.HasChanges();
    if (!s.backend) {
        if (s.HasChanges()) {
            s.Written();
            ++s.flushCount;
        }
        return true;
    }

    Backend& backend = *s.backend;
    std::unique_lock queue(backend.queueMutex, std::defer_lock);
    if (wait) {
        queue.lock();
    } else if (!LockBefore(queue, std::chrono::steady_clock::now() + kFrameQueueWait)) {
        return false;  // the changes go with a later frame
    }
    // The writer has nothing of earlier frames left to commit (a failed batch waits for this
    // flush to be tried again).
    const bool writerIdle = !backend.writerBusy && (backend.queued.empty() || backend.writeFailed);
    // A frame's changes join those still queued while they fit the batch as it is. While the
    // writer fails, or lags behind with a full batch (a slow disk), frames keep their changes in
    // the table, which holds each key once, so that nothing grows with the time the writer
    // takes; Save and closing hand them over in any case.
    const bool fits = backend.queued.changes.size() + s.dirty.size() <= backend.queued.changes.capacity();
    bool handed = false;
    if (s.HasChanges() && (wait || (!backend.writeFailed && (backend.queued.empty() || fits)))) {
        s.CopyChanges(backend.queued);
        s.Written();
        ++s.flushCount;
        ++s.commitsSinceCheckpoint;
        handed = true;
    }
    if (backend.writeFailed) backend.retryWanted = true;  // each later flush tries again
    const bool work = handed || backend.retryWanted;
    // A frame that waits for its commit makes it itself while the writer is idle (it stays so
    // while the queue is held): a hand-over would only add two thread switches. It does not
    // wait while the writer still commits earlier frames, the checkpointer is at work or holds
    // the writes off to restart the log: it then returns and the writer finishes behind it.
    std::unique_lock writing(backend.writeMutex, std::defer_lock);
    if (!wait && work && writerIdle && !backend.checkpointing.load(std::memory_order_acquire) && writing.try_lock()) {
        backend.retryWanted = false;
        std::swap(backend.queued, backend.writing);
        std::string message;
        const bool ok = backend.Commit(backend.writing, message);
        writing.unlock();
        backend.Finish(ok, message);
    } else {
        if (work) backend.queueWake.notify_one();
        const std::uint64_t start = backend.attempts;
        if (wait) {
            backend.queueIdle.wait(queue, [&] {
                return !backend.writerBusy &&
                       (backend.queued.empty() || (backend.writeFailed && backend.attempts != start));
            });
        }
    }

    // The writer's news, logged here on the flushing thread.
    const bool failed = backend.writeFailed;
    const bool logFailure = (failed || backend.recoveredAfter > 0) && !s.failureLogged;
    const std::uint64_t recoveredAfter = std::exchange(backend.recoveredAfter, 0);
    std::string failure = logFailure ? backend.failure : std::string();
    const std::size_t pending = backend.queued.changes.size() + (backend.queued.clearAll ? 1 : 0) + s.dirty.size();
    const bool allCommitted = backend.committedFrames == s.flushCount;
    queue.unlock();
    if (logFailure) {
        s.failureLogged = true;
        Debug::LogError("PreferenceStore: could not write " + std::to_string(pending) + " changes to " +
                        PathText(path_) + " (" + failure + "); they are kept and written again at the next save.");
    }
    if (recoveredAfter > 0 && !failed) {
        s.failureLogged = false;
        Debug::Log("PreferenceStore: writing to " + PathText(path_) + " works again after " +
                   std::to_string(recoveredAfter) + " failed attempts.");
    }
    return !failed && !s.HasChanges() && allCommitted;
}

bool PreferenceStore::IsPersistent() const {
    std::lock_guard lock(mutex_);
    return state_->backend != nullptr;
}

const std::filesystem::path& PreferenceStore::FilePath() const { return path_; }

std::uint64_t PreferenceStore::flushCount() const {
    std::lock_guard lock(mutex_);
    return state_->flushCount;
}

bool PreferenceStore::HasPendingChanges() const {
    std::lock_guard lock(mutex_);
    const State& s = *state_;
    if (s.HasChanges()) return true;
    if (!s.backend) return false;
    std::lock_guard queue(s.backend->queueMutex);
    return s.backend->writeFailed;
}

std::size_t PreferenceStore::KeyCount() const {
    std::lock_guard lock(mutex_);
    return state_->presentKeys;
}

// ---------------------------------------------------------------------------------------------
// 6. The current store
// ---------------------------------------------------------------------------------------------

PreferenceStore& PreferenceStore::Current() {
    // One object for the life of the process (never destroyed: the publisher's threads may
    // still reach it while the process exits; the host saves on quit). SetCurrent moves other
    // stores' contents into it, so no reference to it ever dangles.
    static PreferenceStore* current = new PreferenceStore();
    return *current;
}

void PreferenceStore::SetCurrent(std::unique_ptr<PreferenceStore> store) {
    PreferenceStore& current = Current();
    if (store.get() == &current) {
        store.release();
        return;
    }
    if (!store) store = OpenInMemory();
    {
        std::scoped_lock lock(current.mutex_, store->mutex_);
        // The contents being replaced write what they still have pending while nobody can
        // change them; they then leave with `store`, whose destructor closes their file.
        current.FlushLocked();
        std::swap(current.state_, store->state_);
        std::swap(current.path_, store->path_);
    }
}

}  // namespace engine
