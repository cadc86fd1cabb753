// SPDX-License-Identifier: MIT
// The lifetime of a card-event callback, between the library's watcher thread and the garbage
// collector.
//
// The library may call a registered callback from NYQRegisterISR until NYQUnRegisterISR or NYQClose
// has returned, and a call that began before the stop may still be running after it (the library
// leaves a readiness callback that has not returned within 500 ms to finish alone). Native code holds
// the function pointer where the collector cannot see it, and a pointer whose delegate was collected
// crashes the host. So the pointer handed to the library is that of one delegate for the whole process,
// referenced by a static field and never collected: no timing, not even the runtime's own transition
// code before and after the managed method, can meet a freed thunk. The host value that comes with
// each call names a registration in a table; the registration (and through it the reader's events) is
// kept from before NYQRegisterISR until the stop has returned and the last call that was running has
// returned too. A call that names no registration, or one that is stopped, raises nothing.
//
// The registration refers to its reader weakly: a reader that the host drops without Dispose is still
// collected, and its handle's release closes the session (which stops the watcher) before the
// registration goes.
using System;
using System.Collections.Generic;
using System.Runtime.ExceptionServices;
using System.Threading;

namespace NYQLib
{
    sealed class CardEventRegistration
    {
        // The only delegate ever handed to NYQRegisterISR.
        internal static readonly CardEventCallback Callback = Dispatch;

        static readonly Dictionary<ulong, CardEventRegistration> live =
            new Dictionary<ulong, CardEventRegistration>();
        static ulong lastId;

        readonly WeakReference reader;
        internal readonly UIntPtr Id;
        int running;  // calls of this registration in progress
        int stopped;  // 1 once NYQUnRegisterISR or NYQClose has returned

        // Called by CardReader.StartCardEvents, before NYQRegisterISR: from then on a call may arrive.
        internal CardEventRegistration(CardReader owner)
        {
            reader = new WeakReference(owner);
            lock (live)
            {
                // The host value is 32 bits wide in the 32-bit DLL: ids wrap there, skipping live ones.
                ulong mask = UIntPtr.Size == 4 ? uint.MaxValue : ulong.MaxValue;
                do
                    lastId = (lastId + 1) & mask;
                while (lastId == 0 || live.ContainsKey(lastId));
                Id = new UIntPtr(lastId);
                live.Add(lastId, this);
            }
        }

        // Called once NYQUnRegisterISR or NYQClose has returned (or NYQRegisterISR has failed): no call
        // starts any more, and the registration goes when the last running one has returned.
        internal void Stopped()
        {
            Interlocked.Exchange(ref stopped, 1);
            if (Volatile.Read(ref running) == 0)
                Forget();
        }

        void Forget()
        {
            lock (live)
            {
                CardEventRegistration current;
                if (live.TryGetValue(Id.ToUInt64(), out current) && current == this)
                    live.Remove(Id.ToUInt64());
            }
        }

        static CardEventRegistration Find(UIntPtr id)
        {
            lock (live)
            {
                CardEventRegistration registration;
                return live.TryGetValue(id.ToUInt64(), out registration) ? registration : null;
            }
        }

        // On the watcher thread. A handler's exception must not unwind through the library's native
        // frames: it is thrown again on a pool thread, where it is unhandled as it would be on any
        // thread of the host (System.IO.Ports.SerialPort's events behave the same).
        static void Dispatch(IntPtr session, int cardEvent, UIntPtr param)
        {
            CardEventRegistration registration = Find(param);
            if (registration == null)
                return;
            Interlocked.Increment(ref registration.running);
            CallbackScope.Enter(session);
            try
            {
                CardReader owner = registration.reader.Target as CardReader;
                if (owner != null && Volatile.Read(ref registration.stopped) == 0)
                    owner.RaiseCardEvent((CardEventKind)cardEvent);
            }
            catch (Exception e)
            {
                ExceptionDispatchInfo thrown = ExceptionDispatchInfo.Capture(e);
                ThreadPool.QueueUserWorkItem(delegate { thrown.Throw(); });
            }
            finally
            {
                CallbackScope.Leave();
                bool last = Interlocked.Decrement(ref registration.running) == 0;
                if (last && Volatile.Read(ref registration.stopped) != 0)
                    registration.Forget();
            }
        }
    }

    // Which sessions or channels (by native handle) the current thread runs a callback of: a card event
    // or a firmware progress report. The library refuses there to close that session or stop its watcher.
    static class CallbackScope
    {
        [ThreadStatic] static List<IntPtr> running;

        internal static bool Inside(IntPtr handle)
        {
            return running != null && running.Contains(handle);
        }

        internal static void Enter(IntPtr handle)
        {
            if (running == null)
                running = new List<IntPtr>();
            running.Add(handle);
        }

        internal static void Leave()
        {
            running.RemoveAt(running.Count - 1);
        }
    }
}
