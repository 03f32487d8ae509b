/*
 * Wraps a pthread reader/writer lock whose kind is chosen at construction. Taking the lock either
 * succeeds or crashes, so no caller goes on without it.
 */
#include "core/WriterFirstMutex.h"

#include "core/Log.h"

// glibc's default prefers readers; this kind makes new readers queue behind a
// waiting writer.
WriterFirstMutex::WriterFirstMutex() {
    pthread_rwlockattr_t attributes;
    // The kind must be set before the lock is initialised, which reads it from the attributes;
    // destroying them afterwards leaves the lock unaffected.
    if (pthread_rwlockattr_init(&attributes) != 0 ||
        pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP) != 0 ||
        pthread_rwlock_init(&rwlock, &attributes) != 0)
        crash("Failed to create a reader/writer lock.");
    pthread_rwlockattr_destroy(&attributes);
}

WriterFirstMutex::~WriterFirstMutex() { pthread_rwlock_destroy(&rwlock); }

void WriterFirstMutex::lock() {
    if (pthread_rwlock_wrlock(&rwlock) != 0) crash("Failed to take a reader/writer lock.");
}

void WriterFirstMutex::unlock() { pthread_rwlock_unlock(&rwlock); }

void WriterFirstMutex::lock_shared() {
    if (pthread_rwlock_rdlock(&rwlock) != 0) crash("Failed to take a reader/writer lock.");
}

// Any nonzero result counts as not taken.
bool WriterFirstMutex::try_lock_shared() { return pthread_rwlock_tryrdlock(&rwlock) == 0; }

void WriterFirstMutex::unlock_shared() { pthread_rwlock_unlock(&rwlock); }
