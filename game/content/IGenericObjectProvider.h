#pragma once
// IGenericObjectProvider: a source of object sets (the objects of a level as laid out in the
// editor), counted and taken by index. The game has one provider, its level database, which
// `current()` returns; nothing in the game reads sets through it yet.
//
// Main thread only.

class GenericObjectGroup;

class IGenericObjectProvider {
public:
    virtual ~IGenericObjectProvider() = default;

    virtual int GetSetCount() const = 0;
    // Null for an index outside 0 .. GetSetCount() - 1, or a set whose owner is gone.
    virtual GenericObjectGroup* GetSet(int i) = 0;

    // The level database of the scene; null when there is none.
    static IGenericObjectProvider* current();
};
