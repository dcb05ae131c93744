#pragma once
// PreferenceStore: the engine's key-value preference store. Game code reads and writes typed
// values (32-bit int, 32-bit float, UTF-8 text) by case-sensitive key; every access goes to an
// in-memory table, and the changes are written to an SQLite file (WAL journal) in one
// transaction at the end of each frame and on Save. A killed process therefore loses at most
// the frame under way (and the frames still with the store's writer thread), never part of
// one, and a damaged file is set aside at open instead of crashing every start.
//
// Sections: factories and the current store; typed access; writing to disk; test views.
//
// Threads: the engine and game code use it on the main thread, but the publisher's code may
// read and write from its own threads, so every operation takes the store's mutex. A file's
// store runs two threads of its own: the writer, which commits the frames' changes that the
// frame thread does not, and the checkpointer, which folds the log into the file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "engine/core/Result.h"

namespace engine {

class PreferenceStore {
public:
    using Value = std::variant<std::int32_t, float, std::string>;

    // Keys and texts longer than this are refused with an error line: a value SQLite could not
    // take would otherwise stay dirty forever and block every later write.
    static constexpr std::size_t kMaxTextBytes = 16u * 1024u * 1024u;

    // --- Factories and the current store ---

    // A store that lives in memory only (tests, tools, and the fallback when no file opens).
    static std::unique_ptr<PreferenceStore> OpenInMemory();

    // Opens or creates the store kept in `file` and loads all of it. A file whose own bytes are
    // damaged or that is not a store of ours (not a database, failed integrity check, a read
    // error, foreign schema, a directory) is renamed to "<name>.corrupt-<UTC YYYYMMDD-HHMMSS>"
    // beside itself, reported with one error line, and the store starts empty on a fresh file.
    // A file that cannot be written for a condition of the moment (the disk is full, a
    // companion file is a folder, the file or its folder is read-only, another process holds
    // it) is left as it is: the store holds what can be read of it, says so with one error
    // line, writes nothing and opens the file again at each Save and now and then while
    // changes are pending; once it opens, the changes made meanwhile are written. A failure
    // means no file can be used at all (the folder cannot be created, a damaged file cannot be
    // moved aside); the caller logs it and falls back to OpenInMemory.
    static Result<std::unique_ptr<PreferenceStore>> Open(const std::filesystem::path& file);

    // The process-wide store that game code reaches statically. Until SetCurrent is called it
    // is an in-memory store. Current() always returns the same object, and SetCurrent moves
    // the given store's contents and file into it, so a reference taken from Current() stays
    // valid and keeps reaching the current store, from any thread, while it is replaced. The
    // contents being replaced write their pending changes before they go. SetCurrent(nullptr)
    // puts a fresh in-memory store in place.
    static PreferenceStore& Current();
    static void SetCurrent(std::unique_ptr<PreferenceStore> store);

    // Writes what is still pending before closing.
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // --- Typed access ---
    // Reading a missing key, or a key stored as another type, gives the default.

    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;
    void SetInt(std::string_view key, std::int32_t value);
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    void SetFloat(std::string_view key, float value);
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    void SetString(std::string_view key, std::string_view value);

    // True when the key holds a value of any type.
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // --- Writing to disk ---

    // Called by the engine at the end of every frame: writes the changes made since the last
    // flush in one transaction and returns true once they are on file. No change, no
    // transaction. It never syncs and never checkpoints: a checkpointer thread does that. While
    // the checkpointer is at work (its syncs slow every write to the disk) or the store's writer
    // thread still commits earlier frames, it hands the changes to the writer instead and
    // returns false at once, without logging: the writer commits them behind it. A failed
    // write (disk full, I/O error, file locked) is logged and the changes stay pending for the
    // next call; it returns false then. An in-memory store only forgets what was pending. A
    // store whose file cannot be written now (see Open) keeps its changes pending and returns
    // false while it has any; now and then it opens the file again, and writes them once it can.
    bool FlushFrame();

    // Writes at once, as FlushFrame, but waits for the writer whatever it is doing, then
    // checkpoints the journal so that what is saved also survives a power loss, not just a
    // killed process. The engine calls it on pause, focus loss and quit; game code may call it
    // too. False when the write failed (the changes stay pending). A store whose file cannot be
    // written now tries to open it again first.
    bool Save();

    // --- Views for the host and tests ---

    // True while the store writes to its file (false for an in-memory store and while its file
    // waits to be written again).
    bool IsPersistent() const;
    // The store's file; empty for an in-memory store. For the host and tests: the reference
    // reads the new file once the store is replaced.
    const std::filesystem::path& FilePath() const;
    // Flushes that had changes (each one transaction, or part of one when the writer was still
    // busy with an earlier flush's).
    std::uint64_t flushCount() const;
    // Changes not yet written nor handed to the writer, or whose write failed.
    bool HasPendingChanges() const;
    std::size_t KeyCount() const;

private:
    struct Backend;  // the SQLite connections, their prepared statements and the checkpointer
    struct State;    // the table, the changes not yet written, the file and its backend

    PreferenceStore();
    static Result<std::unique_ptr<PreferenceStore>> OpenFile(const std::filesystem::path& file,
                                                             std::string& damage);
    // OpenFile, and a damaged file set aside for a fresh one. A failure for a condition of the
    // moment gives its reason in `condition`.
    static Result<std::unique_ptr<PreferenceStore>> OpenUsable(const std::filesystem::path& file,
                                                               std::string& condition);
    // For a store whose file could not be written at open: opens it again (`now`, or after
    // some flushes with changes) and takes it on. True once the store has its file.
    bool ReopenLocked(bool now);

    template <class T>
    void Set(std::string_view key, const T& value);
    template <class T>
    T Get(std::string_view key, T defaultValue) const;
    // A frame write never waits for the writer (`wait` false); Save, the destructor and
    // SetCurrent do, so that what they write is never left pending.
    bool FlushLocked(bool wait = true);

    mutable std::mutex mutex_;
    std::unique_ptr<State> state_;
    std::filesystem::path path_;
};

}  // namespace engine
