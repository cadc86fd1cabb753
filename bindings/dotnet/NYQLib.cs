// SPDX-License-Identifier: MIT
// NYQLib for .NET: P/Invoke declarations of the library's 21 functions, its constants, the
// FirmwareRequest record and the two callback delegates. The classes of the NYQLib.Net assembly
// (CardReader, PS2Channel) are built on them; a host may also call them directly.
//
// The exports use the platform's standard calling convention: __stdcall in the 32-bit DLL, the C
// convention elsewhere; CallingConvention.Winapi is exactly that on every platform. The callbacks
// are __cdecl in every build, hence [UnmanagedFunctionPointer(CallingConvention.Cdecl)]. NYQParam is
// uintptr_t: UIntPtr. Handles are IntPtr; IntPtr.Zero is the only invalid value.
//
// The library is "NYQLib": NYQLib.dll on Windows (the 32-bit DLL for an x86 process, the 64-bit DLL
// for an x64 one: build the host for the DLL's architecture, not AnyCPU), libNYQLib.so elsewhere.
//
// A delegate handed to NYQRegisterISR or in a FirmwareRequest must stay reachable for as long as the
// library may call it: keep it in a field until NYQUnRegisterISR or NYQClose has returned, and longer
// while a call of it is still running (a stop leaves a readiness callback that has run for over
// 500 ms to finish alone), for card events; until NYQControl has returned for firmware progress. The
// garbage collector does not know that native code holds it. CardReader does all this for its host.
using System;
using System.Runtime.InteropServices;

namespace NYQLib
{
    /// <summary>Called on the library's watcher thread with NYQ.EVENT_STATUS or NYQ.EVENT_DATA.</summary>
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    public delegate void CardEventCallback(IntPtr reader, int cardEvent, UIntPtr param);

    /// <summary>Called on the host's thread during a firmware download with the progress in percent.</summary>
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    public delegate void ProgressCallback(int percent, UIntPtr param);

    /// <summary>The record of a firmware download: NYQControl code 17, NYQControlPS2 command 3.</summary>
    [StructLayout(LayoutKind.Sequential)]
    public struct FirmwareRequest
    {
        /// <summary>The firmware file.</summary>
        [MarshalAs(UnmanagedType.LPStr)] public string filePath;
        /// <summary>NYQ.FIRMWARE_BIN, or anything else for Intel HEX.</summary>
        public int fileFormat;
        /// <summary>Receives the progress in percent on the calling thread; may be null.</summary>
        public ProgressCallback progressCallback;
        /// <summary>Handed unchanged to every report.</summary>
        public UIntPtr progressParam;
    }

    /// <summary>The library's functions and constants as it exports them.</summary>
    public static class NYQ
    {
        /// <summary>The native library's name: NYQLib.dll on Windows, libNYQLib.so elsewhere.</summary>
        public const string Library = "NYQLib";

        // Error codes kept per reader session (NYQGetLastError); names and meanings as in NYQLib.h.
        /// <summary>NYQ_OK: no error</summary>
        public const int OK = 0;
        /// <summary>NYQ_ERR_GENERAL: general failure (also: a failed exchange whose code was still 0)</summary>
        public const int ERR_GENERAL = 1;
        /// <summary>NYQ_ERR_PORT_SETUP: the port could not be opened, configured or have RTS raised</summary>
        public const int ERR_PORT_SETUP = 2;
        /// <summary>NYQ_ERR_BAD_COMMAND: NYQControl was given a code that it does not build (25, 26, above 27)</summary>
        public const int ERR_BAD_COMMAND = 3;
        /// <summary>NYQ_ERR_BAD_PARAM: a command argument is missing or out of range</summary>
        public const int ERR_BAD_PARAM = 4;
        /// <summary>NYQ_ERR_NOT_READY: the reader is not ready (CTS low, no override); also for a null handle</summary>
        public const int ERR_NOT_READY = 5;
        /// <summary>NYQ_ERR_NO_MEMORY: a frame or answer buffer could not be allocated</summary>
        public const int ERR_NO_MEMORY = 6;
        /// <summary>NYQ_ERR_WRITE: a write moved no byte</summary>
        public const int ERR_WRITE = 7;
        /// <summary>NYQ_ERR_READ: a read delivered no byte</summary>
        public const int ERR_READ = 8;
        /// <summary>NYQ_ERR_BAD_RESPONSE: an answer failed its checks (STX, LRC), or too few records acknowledged</summary>
        public const int ERR_BAD_RESPONSE = 9;
        // 10 is never recorded by the library.
        /// <summary>NYQ_ERR_REFUSED: a firmware download could not start, or NYQClose was refused in a callback</summary>
        public const int ERR_REFUSED = 11;

        /// <summary>NYQ_EVENT_STATUS: the reader's readiness changed (and once after registration).</summary>
        public const int EVENT_STATUS = 0;
        /// <summary>NYQ_EVENT_DATA: the reader has started a frame (a 02h waits to be read).</summary>
        public const int EVENT_DATA = 1;

        /// <summary>Parity code of NYQOpen and NYQConfigCOM: none.</summary>
        public const int PARITY_NONE = 0;
        /// <summary>Parity code: even (1 is even and 2 is odd).</summary>
        public const int PARITY_EVEN = 1;
        /// <summary>Parity code: odd.</summary>
        public const int PARITY_ODD = 2;
        /// <summary>Parity code: mark.</summary>
        public const int PARITY_MARK = 3;
        /// <summary>Parity code: space.</summary>
        public const int PARITY_SPACE = 4;

        /// <summary>Stop-bit code of NYQConfigCOM: one stop bit.</summary>
        public const int STOPBITS_1 = 0;
        /// <summary>Stop-bit code: one and a half stop bits.</summary>
        public const int STOPBITS_1_5 = 1;
        /// <summary>Stop-bit code: two stop bits.</summary>
        public const int STOPBITS_2 = 2;

        /// <summary>Flow-control code of NYQConfigCOM: none.</summary>
        public const int FLOW_NONE = 0;
        /// <summary>Flow-control code: RTS/CTS.</summary>
        public const int FLOW_HARDWARE = 1;
        /// <summary>Flow-control code: XON/XOFF.</summary>
        public const int FLOW_XONXOFF = 2;

        /// <summary>FirmwareRequest.fileFormat: an Intel HEX file (any value other than FIRMWARE_BIN).</summary>
        public const int FIRMWARE_HEX = 0;
        /// <summary>FirmwareRequest.fileFormat: a binary image file.</summary>
        public const int FIRMWARE_BIN = 1;

        /// <summary>The NYQControl code of a firmware download; its input is a FirmwareRequest.</summary>
        public const uint FIRMWARE_DOWNLOAD_CODE = 17;
        /// <summary>The NYQControl code of the reset: RTS low for 50 ms, then high and 1.5 s of settling.</summary>
        public const uint RESET_CODE = 27;
        /// <summary>The size of the reader's configuration word in bytes.</summary>
        public const int CONFIG_WORD_SIZE = 128;
        /// <summary>The output buffer for a variable answer: its length field and up to 65 535 data bytes.</summary>
        public const int LARGEST_OUTPUT = 65537;

        /// <summary>NYQControlPS2 command: the reader's 4-byte information value (output).</summary>
        public const uint PS2_READ_INFO = 0;
        /// <summary>NYQControlPS2 command: the 128-byte configuration word (output).</summary>
        public const uint PS2_READ_CONFIG = 1;
        /// <summary>NYQControlPS2 command: the 128-byte configuration word (input).</summary>
        public const uint PS2_WRITE_CONFIG = 2;
        /// <summary>NYQControlPS2 command: a firmware download; the input is a FirmwareRequest, the file always a binary image.</summary>
        public const uint PS2_DOWNLOAD_FIRMWARE = 3;

        // Session.
        /// <summary>Opens a session on a port ("COM1" to "COM10"; on POSIX also an absolute device path); IntPtr.Zero on
        /// failure, with the cause in Marshal.GetLastWin32Error() (errno on POSIX, GetLastError() on Windows).</summary>
        [DllImport(Library, CallingConvention = CallingConvention.Winapi, CharSet = CharSet.Ansi, BestFitMapping = false,
                   SetLastError = true)]
        public static extern IntPtr NYQOpen(string portName, int baudRate, int parity, int readTimeout);
        /// <summary>Stops the watcher, closes the port and destroys the session: 1, or 0 for a null handle or a refused close.</summary>
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQClose(IntPtr reader);
        /// <summary>Reads up to length bytes, the look-ahead byte first; returns the count, 0 when nothing came (NYQ_ERR_READ).</summary>
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQRead(IntPtr reader, [Out] byte[] buffer, int length, out int bytesRead);
        /// <summary>Writes length bytes when the reader is ready; returns the count written, or 0.</summary>
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQWrite(IntPtr reader, byte[] data, int length);
        /// <summary>1 if the reader is ready (CTS, or the override), else 0.</summary>
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQGetStatus(IntPtr reader);
        /// <summary>Sets the write and read timeouts in milliseconds (0 selects 1000 ms); 1 or 0.</summary>
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQSetTimeout(IntPtr reader, int writeTimeout, int readTimeout);
        /// <summary>Puts other line settings in force, or (restore non-zero) those of the open again; 1 or 0.</summary>
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQConfigCOM(IntPtr reader, int restore, int baudRate, int dataBits, int parity,
                                              int stopBits, int flowControl);
        /// <summary>Pulls RTS low and then sets it to rtsLevel.</summary>
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern void NYQResetCts(IntPtr reader, int rtsLevel);
        /// <summary>The session's error code; NYQ.ERR_NOT_READY for a null handle.</summary>
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQGetLastError(IntPtr reader);
        /// <summary>Stores any code as the session's error code (0 clears it); 1, or 0 for a null handle.</summary>
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQSetLastError(IntPtr reader, int code);
        /// <summary>The library's version (0.8); 1.</summary>
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQGetVersion(out int major, out int minor);

        // Card-event notification.
        /// <summary>Starts the watcher thread, which calls callback with card events; 1 or 0 (no error code recorded).</summary>
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQRegisterISR(IntPtr reader, CardEventCallback callback, UIntPtr param);
        /// <summary>Stops the watcher: when it returns no further callback starts.</summary>
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern void NYQUnRegisterISR(IntPtr reader);

        // Frames.
        /// <summary>The exclusive-or of length bytes; 0 for null data or a length below 1.</summary>
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern byte NYQCalculateLRC(byte[] data, int length);
        /// <summary>1 if the exclusive-or of the frame's bytes, LRC included, is 0; else 0.</summary>
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQCheckDataValidity(byte[] data, int length);

        // Commands: input and output as the command needs them (null where it takes or gives nothing).
        /// <summary>Runs the numbered command commandCode (0 to 27) with its input and output; 1 or 0.</summary>
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQControl(IntPtr reader, uint commandCode, byte[] input, [Out] byte[] output);
        // Code 17: the input is a FirmwareRequest.
        /// <summary>NYQControl for code 17 (FIRMWARE_DOWNLOAD_CODE), whose input is a FirmwareRequest.</summary>
        [DllImport(Library, CallingConvention = CallingConvention.Winapi, EntryPoint = "NYQControl")]
        public static extern int NYQControlFirmware(IntPtr reader, uint commandCode, ref FirmwareRequest request,
                                                    byte[] output);

        // The reader's 128-byte configuration word.
        /// <summary>Reads the reader's 128-byte configuration word into word; 1 or 0.</summary>
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQGetconfigureWordRS232(IntPtr reader, [Out] byte[] word);
        /// <summary>Writes the reader's 128-byte configuration word; 1 or 0.</summary>
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQSetconfigureWordRS232(IntPtr reader, byte[] word);

        // PS/2 keyboard-line channel; it keeps no error code, its results are its only report.
        /// <summary>Opens the PS/2 keyboard-line channel (at most one per process); IntPtr.Zero on failure.</summary>
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern IntPtr NYQOpenPS2();
        /// <summary>Closes the PS/2 channel; 1, or 0 for a null handle.</summary>
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQClosePS2(IntPtr channel);
        /// <summary>Runs PS/2 command 0 to 2 with its input and output; 1 or 0 (the channel keeps no error code).</summary>
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQControlPS2(IntPtr channel, uint command, byte[] input, [Out] byte[] output);
        // Command 3: the input is a FirmwareRequest.
        /// <summary>NYQControlPS2 for command 3 (PS2_DOWNLOAD_FIRMWARE), whose input is a FirmwareRequest.</summary>
        [DllImport(Library, CallingConvention = CallingConvention.Winapi, EntryPoint = "NYQControlPS2")]
        public static extern int NYQControlPS2Firmware(IntPtr channel, uint command, ref FirmwareRequest request,
                                                       byte[] output);

        // The error codes' names and meanings, word for word as NYQLib.h gives them.
        static readonly string[][] errors = {
            new[] { "NYQ_OK", "no error" },
            new[] { "NYQ_ERR_GENERAL", "general failure (also: a failed exchange whose code was still 0)" },
            new[] { "NYQ_ERR_PORT_SETUP", "the port could not be opened, configured or have RTS raised" },
            new[] { "NYQ_ERR_BAD_COMMAND", "NYQControl was given a code that it does not build (25, 26, above 27)" },
            new[] { "NYQ_ERR_BAD_PARAM", "a command argument is missing or out of range" },
            new[] { "NYQ_ERR_NOT_READY", "the reader is not ready (CTS low, no override); also for a null handle" },
            new[] { "NYQ_ERR_NO_MEMORY", "a frame or answer buffer could not be allocated" },
            new[] { "NYQ_ERR_WRITE", "a write moved no byte" },
            new[] { "NYQ_ERR_READ", "a read delivered no byte" },
            new[] { "NYQ_ERR_BAD_RESPONSE", "an answer failed its checks (STX, LRC), or too few records acknowledged" },
            new[] { null, "never recorded by the library" }, // 10 has no name
            new[] { "NYQ_ERR_REFUSED", "a firmware download could not start, or NYQClose was refused in a callback" },
        };

        static string[] ErrorEntry(int code)
        {
            return code >= 0 && code < errors.Length ? errors[code] : null;
        }

        /// <summary>The name of an error code as the header spells it ("NYQ_ERR_READ"), or "code N" for
        /// a value that the library never records.</summary>
        public static string ErrorName(int code)
        {
            string[] entry = ErrorEntry(code);
            return entry != null && entry[0] != null ? entry[0] : "code " + code;
        }

        /// <summary>What an error code means, word for word as the header says it ("never recorded by the
        /// library" for 10), or "" for a value outside the table.</summary>
        public static string ErrorMeaning(int code)
        {
            string[] entry = ErrorEntry(code);
            return entry != null ? entry[1] : "";
        }
    }
}
