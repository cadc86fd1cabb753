// SPDX-License-Identifier: MIT
// The uses of a SafeHandle that CardReader and PS2Channel share: opening into the owner's field, one
// library call holding the handle for the call's length (so that a Dispose on another thread releases
// it, and closes the session or channel, only after the call), and closing.
using System;
using System.Runtime.InteropServices;

namespace NYQLib
{
    static class HandleCall
    {
        // Under the owner's lock: open gives the new handle or throws.
        internal static void Open<T>(object sync, ref T field, string what, Func<T> open) where T : SafeHandle
        {
            lock (sync)
            {
                if (field != null && !field.IsClosed)
                    throw new InvalidOperationException(what + " is already open");
                field = open();
            }
        }

        // Takes the handle out of its field under the owner's lock and releases it after the lock: the
        // close waits for a running card-event callback, whose handler may need the lock. A release that
        // a call on another thread holds up happens when that call returns. Refused inside a callback of
        // the same session or channel, where the library refuses to close it.
        internal static void Close<T>(object sync, ref T field, string what) where T : SafeHandle
        {
            T current;
            lock (sync)
            {
                current = field;
                if (current != null && CallbackScope.Inside(current.DangerousGetHandle()))
                    throw new InvalidOperationException(what + " cannot be closed inside one of its own callbacks");
                field = null;
            }
            if (current != null)
                current.Dispose();
        }

        internal static int Run(SafeHandle handle, string what, Func<IntPtr, int> call)
        {
            bool added = false;
            try
            {
                try
                {
                    handle.DangerousAddRef(ref added);
                }
                catch (ObjectDisposedException)
                {
                    throw new InvalidOperationException(what + " was closed");
                }
                return call(handle.DangerousGetHandle());
            }
            finally
            {
                if (added)
                    handle.DangerousRelease();
            }
        }
    }
}
