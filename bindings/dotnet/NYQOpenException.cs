// SPDX-License-Identifier: MIT
// A reader's open that gave no session. NYQOpen leaves its cause where the system keeps one (errno on
// POSIX, GetLastError() on Windows), which P/Invoke with SetLastError hands to
// Marshal.GetLastWin32Error(); the exception carries that number, the system's text for it and the
// port, as a serial library's users expect of a port that will not open.
//
// The text: Win32Exception gives the system's own (FormatMessage on Windows, strerror under .NET on
// Unix), but Mono on Unix reads the number as a Windows code there ("Seek" for ENOTTY), so under Mono
// outside Windows the text is libc's strerror.
using System;
using System.ComponentModel;
using System.Runtime.InteropServices;

namespace NYQLib
{
    /// <summary>A port that would not open (<see cref="CardReader.Open"/>): the library left no
    /// session, so <see cref="NYQException.Code"/> is null, and the cause is the system's error
    /// number that the library left in <see cref="NativeErrorCode"/>.</summary>
    public class NYQOpenException : NYQException
    {
        /// <summary>An open of the port that failed with the system's error number.</summary>
        /// <param name="portName">The port's name as it was given to the open.</param>
        /// <param name="nativeErrorCode">errno on POSIX systems, GetLastError() on Windows, as the
        /// library left it; 0 where it left none.</param>
        public NYQOpenException(string portName, int nativeErrorCode)
            : base("NYQOpen(" + portName + ")", Describe(nativeErrorCode))
        {
            PortName = portName;
            NativeErrorCode = nativeErrorCode;
            SystemMessage = nativeErrorCode == 0 ? "" : SystemText(nativeErrorCode);
        }

        /// <summary>The port that would not open.</summary>
        public string PortName { get; private set; }

        /// <summary>Why: errno on POSIX systems (ENOENT no such port, EACCES not allowed, EBUSY held by
        /// another program, ENOTTY no serial line, EINVAL a name the library does not take or settings
        /// it refused), GetLastError() on Windows; 0 where the library left no cause.</summary>
        public int NativeErrorCode { get; private set; }

        /// <summary>The system's text for <see cref="NativeErrorCode"/> ("No such file or directory");
        /// "" where there is no cause.</summary>
        public string SystemMessage { get; private set; }

        static string Describe(int nativeErrorCode)
        {
            if (nativeErrorCode == 0)
                return "the port could not be opened (the library left no cause)";
            return string.Format("{0} ({1} {2})", SystemText(nativeErrorCode), WindowsHost ? "error" : "errno",
                                 nativeErrorCode);
        }

        static bool WindowsHost
        {
            get { return Environment.OSVersion.Platform == PlatformID.Win32NT; }
        }

        static string SystemText(int nativeErrorCode)
        {
            if (!WindowsHost && Type.GetType("Mono.Runtime") != null)
            {
                IntPtr text = strerror(nativeErrorCode);
                if (text != IntPtr.Zero)
                    return Marshal.PtrToStringAnsi(text);
            }
            return new Win32Exception(nativeErrorCode).Message.TrimEnd();
        }

        // Mono maps "libc" to the system's C library.
        [DllImport("libc")]
        static extern IntPtr strerror(int errnum);
    }
}
