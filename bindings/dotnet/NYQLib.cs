// SPDX-License-Identifier: MIT
// NYQLib for .NET: P/Invoke declarations of the library's 21 functions, its constants, the
// FirmwareRequest record and the two callback delegates.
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
// library may call it: keep it in a field until NYQUnRegisterISR or NYQClose has returned (card
// events) or NYQControl has returned (firmware progress); the garbage collector does not know that
// native code holds it.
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
        [MarshalAs(UnmanagedType.LPStr)] public string filePath;
        public int fileFormat;                    // NYQ.FIRMWARE_BIN, or anything else for Intel HEX
        public ProgressCallback progressCallback; // may be null
        public UIntPtr progressParam;             // handed unchanged to every report
    }

    public static class NYQ
    {
        public const string Library = "NYQLib";

        // Error codes kept per reader session (NYQGetLastError).
        public const int OK = 0;
        public const int ERR_GENERAL = 1;
        public const int ERR_PORT_SETUP = 2;
        public const int ERR_BAD_COMMAND = 3;
        public const int ERR_BAD_PARAM = 4;
        public const int ERR_NOT_READY = 5; // also what NYQGetLastError gives for a null handle
        public const int ERR_NO_MEMORY = 6;
        public const int ERR_WRITE = 7;
        public const int ERR_READ = 8;
        public const int ERR_BAD_RESPONSE = 9;
        public const int ERR_REFUSED = 11; // 10 is never recorded

        public const int EVENT_STATUS = 0;
        public const int EVENT_DATA = 1;

        public const int PARITY_NONE = 0;
        public const int PARITY_EVEN = 1; // note: 1 is even and 2 is odd
        public const int PARITY_ODD = 2;
        public const int PARITY_MARK = 3;
        public const int PARITY_SPACE = 4;

        public const int STOPBITS_1 = 0;
        public const int STOPBITS_1_5 = 1;
        public const int STOPBITS_2 = 2;

        public const int FLOW_NONE = 0;
        public const int FLOW_HARDWARE = 1;
        public const int FLOW_XONXOFF = 2;

        public const int FIRMWARE_HEX = 0;
        public const int FIRMWARE_BIN = 1;

        public const uint FIRMWARE_DOWNLOAD_CODE = 17;
        public const uint RESET_CODE = 27;
        public const int CONFIG_WORD_SIZE = 128;
        // The output buffer for a variable answer: its length field and up to 65 535 data bytes.
        public const int LARGEST_OUTPUT = 65537;

        public const uint PS2_READ_INFO = 0;
        public const uint PS2_READ_CONFIG = 1;
        public const uint PS2_WRITE_CONFIG = 2;
        public const uint PS2_DOWNLOAD_FIRMWARE = 3;

        // Session.
        [DllImport(Library, CallingConvention = CallingConvention.Winapi, CharSet = CharSet.Ansi, BestFitMapping = false)]
        public static extern IntPtr NYQOpen(string portName, int baudRate, int parity, int readTimeout);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQClose(IntPtr reader);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQRead(IntPtr reader, [Out] byte[] buffer, int length, out int bytesRead);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQWrite(IntPtr reader, byte[] data, int length);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQGetStatus(IntPtr reader);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQSetTimeout(IntPtr reader, int writeTimeout, int readTimeout);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQConfigCOM(IntPtr reader, int restore, int baudRate, int dataBits, int parity,
                                              int stopBits, int flowControl);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern void NYQResetCts(IntPtr reader, int rtsLevel);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQGetLastError(IntPtr reader);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQSetLastError(IntPtr reader, int code);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQGetVersion(out int major, out int minor);

        // Card-event notification.
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQRegisterISR(IntPtr reader, CardEventCallback callback, UIntPtr param);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern void NYQUnRegisterISR(IntPtr reader);

        // Frames.
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern byte NYQCalculateLRC(byte[] data, int length);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQCheckDataValidity(byte[] data, int length);

        // Commands: input and output as the command needs them (null where it takes or gives nothing).
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQControl(IntPtr reader, uint commandCode, byte[] input, [Out] byte[] output);
        // Code 17: the input is a FirmwareRequest.
        [DllImport(Library, CallingConvention = CallingConvention.Winapi, EntryPoint = "NYQControl")]
        public static extern int NYQControlFirmware(IntPtr reader, uint commandCode, ref FirmwareRequest request,
                                                    byte[] output);

        // The reader's 128-byte configuration word.
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQGetconfigureWordRS232(IntPtr reader, [Out] byte[] word);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQSetconfigureWordRS232(IntPtr reader, byte[] word);

        // PS/2 keyboard-line channel; it keeps no error code, its results are its only report.
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern IntPtr NYQOpenPS2();
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQClosePS2(IntPtr channel);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern int NYQControlPS2(IntPtr channel, uint command, byte[] input, [Out] byte[] output);
        // Command 3: the input is a FirmwareRequest.
        [DllImport(Library, CallingConvention = CallingConvention.Winapi, EntryPoint = "NYQControlPS2")]
        public static extern int NYQControlPS2Firmware(IntPtr channel, uint command, ref FirmwareRequest request,
                                                       byte[] output);

        /// <summary>The name of an error code, as the header spells it.</summary>
        public static string ErrorName(int code)
        {
            switch (code)
            {
                case OK: return "NYQ_OK";
                case ERR_GENERAL: return "NYQ_ERR_GENERAL";
                case ERR_PORT_SETUP: return "NYQ_ERR_PORT_SETUP";
                case ERR_BAD_COMMAND: return "NYQ_ERR_BAD_COMMAND";
                case ERR_BAD_PARAM: return "NYQ_ERR_BAD_PARAM";
                case ERR_NOT_READY: return "NYQ_ERR_NOT_READY";
                case ERR_NO_MEMORY: return "NYQ_ERR_NO_MEMORY";
                case ERR_WRITE: return "NYQ_ERR_WRITE";
                case ERR_READ: return "NYQ_ERR_READ";
                case ERR_BAD_RESPONSE: return "NYQ_ERR_BAD_RESPONSE";
                case ERR_REFUSED: return "NYQ_ERR_REFUSED";
                default: return "code " + code;
            }
        }
    }
}
