#pragma once
// A reader/writer lock on which a waiting writer goes first: readers that
// arrive after it wait until it is done, so a steady stream of readers cannot
// keep it out. Not recursive: a thread holding it shared must not take it
// shared again, since a writer may be waiting in between. Usable with
// std::unique_lock and std::shared_lock.
#include <pthread.h>

class WriterFirstMutex {
public:
    WriterFirstMutex();
    ~WriterFirstMutex();
    WriterFirstMutex(const WriterFirstMutex&) = delete;
    WriterFirstMutex& operator=(const WriterFirstMutex&) = delete;

    void lock();
    void unlock();
    void lock_shared();
    // False while a writer holds the lock or waits for it.
    bool try_lock_shared();
    void unlock_shared();

private:
    pthread_rwlock_t rwlock;
};
