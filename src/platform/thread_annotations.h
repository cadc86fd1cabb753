// SPDX-License-Identifier: MIT
// The locking discipline written where the compiler can check it: clang's thread-safety analysis
// (-Wthread-safety) reads these attributes; every other compiler sees nothing. CI builds the library with
// clang and -Werror=thread-safety (scripts/run-tests.sh).
#pragma once

#if defined(__clang__)
#define NYQ_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define NYQ_THREAD_ATTRIBUTE(x)
#endif

// A class whose objects are locks.
#define NYQ_CAPABILITY(x) NYQ_THREAD_ATTRIBUTE(capability(x))
// A class whose objects hold a lock for their scope.
#define NYQ_SCOPED_CAPABILITY NYQ_THREAD_ATTRIBUTE(scoped_lockable)
// A field that is read and written only with the lock held.
#define NYQ_GUARDED_BY(x) NYQ_THREAD_ATTRIBUTE(guarded_by(x))
// A function that the caller calls with the lock held.
#define NYQ_REQUIRES(...) NYQ_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
// A function that takes the lock and returns with it held; or gives it back.
#define NYQ_ACQUIRE(...) NYQ_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define NYQ_RELEASE(...) NYQ_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
// A function that takes the lock when it returns the given value.
#define NYQ_TRY_ACQUIRE(...) NYQ_THREAD_ATTRIBUTE(try_acquire_capability(__VA_ARGS__))
// A function that the caller calls without the lock (it takes it itself, or waits for its holder).
#define NYQ_EXCLUDES(...) NYQ_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
// A function whose locking the analysis cannot follow (a lock held across a seam of the library, or held
// by another thread on the caller's behalf); its comment says why it is right.
#define NYQ_NO_THREAD_SAFETY_ANALYSIS NYQ_THREAD_ATTRIBUTE(no_thread_safety_analysis)
