// SPDX-License-Identifier: MIT
// The reader session's handle as a SafeHandle: its release closes the session, whether the host
// disposes the CardReader or the collector finalizes an abandoned one.
using System;
using System.Runtime.InteropServices;
using System.Threading;

namespace NYQLib
{
    /// <summary>The handle of an open reader session (the NYQOpen result). Releasing it calls NYQClose,
    /// which stops the card-event watcher, waits 1.5 s and closes the port. While a call on another
    /// thread uses the handle, the release waits until that call has returned.</summary>
    public sealed class ReaderHandle : SafeHandle
    {
        CardEventRegistration registration;

        internal ReaderHandle(IntPtr session) : base(IntPtr.Zero, true)
        {
            SetHandle(session);
        }

        /// <summary>True for the null handle, the only invalid one.</summary>
        public override bool IsInvalid
        {
            get { return handle == IntPtr.Zero; }
        }

        // The registration of the running watcher, or null; set and cleared under the reader's lock.
        internal CardEventRegistration Registration
        {
            get { return Volatile.Read(ref registration); }
            set { Volatile.Write(ref registration, value); }
        }

        /// <summary>Closes the session with NYQClose, and then lets the card-event registration go once
        /// its last running call has returned.</summary>
        /// <returns>True when NYQClose returned 1.</returns>
        protected override bool ReleaseHandle()
        {
            if (CallbackScope.Inside(handle))
            {
                // The last user of the handle was a card-event handler or a progress report of this
                // session, where the library refuses the close: it runs on a pool thread once this
                // callback has returned.
                IntPtr session = handle;
                CardEventRegistration running = Interlocked.Exchange(ref registration, null);
                ThreadPool.QueueUserWorkItem(delegate { Close(session, running); });
                return true;
            }
            return Close(handle, Interlocked.Exchange(ref registration, null));
        }

        static bool Close(IntPtr session, CardEventRegistration running)
        {
            bool closed = NYQ.NYQClose(session) == 1;
            // A refused close leaves the watcher running: its registration stays.
            if (closed && running != null)
                running.Stopped();
            return closed;
        }
    }
}
