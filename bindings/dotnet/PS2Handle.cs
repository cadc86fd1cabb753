// SPDX-License-Identifier: MIT
// The PS/2 channel's handle as a SafeHandle: its release closes the channel.
using System;
using System.Runtime.InteropServices;

namespace NYQLib
{
    /// <summary>The handle of the open PS/2 channel (the NYQOpenPS2 result). Releasing it calls
    /// NYQClosePS2.</summary>
    public sealed class PS2Handle : SafeHandle
    {
        internal PS2Handle(IntPtr channel) : base(IntPtr.Zero, true)
        {
            SetHandle(channel);
        }

        /// <summary>True for the null handle, the only invalid one.</summary>
        public override bool IsInvalid
        {
            get { return handle == IntPtr.Zero; }
        }

        /// <summary>Closes the channel with NYQClosePS2.</summary>
        /// <returns>True when NYQClosePS2 returned 1.</returns>
        protected override bool ReleaseHandle()
        {
            return NYQ.NYQClosePS2(handle) == 1;
        }
    }
}
