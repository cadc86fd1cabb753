// SPDX-License-Identifier: MIT
// A first .NET host for NYQLib, the same steps as examples/c: open, readiness, a command, the
// configuration word, card events, a firmware download with progress, and the error codes.
//
//   mcs -out:Example.exe examples/csharp/Example.cs bindings/dotnet/NYQLib.cs
//   mono Example.exe PORT [FIRMWARE.bin]          (Windows: Example.exe COM3 reader.bin)
//
// Exit status: 0 when every step worked, 1 when one failed (the message names the error code).
using System;
using System.Threading;
using NYQLib;

static class Example
{
    // The delegates live in fields: the library calls them from native code, which the garbage
    // collector cannot see.
    static readonly CardEventCallback onCardEvent = OnCardEvent;
    static readonly ProgressCallback onProgress = OnProgress;
    static int statusEvents = 0;
    static int dataEvents = 0;
    static int lastPercent = -1;

    static void OnCardEvent(IntPtr reader, int cardEvent, UIntPtr param)
    {
        if (cardEvent == NYQ.EVENT_DATA)
            Interlocked.Increment(ref dataEvents); // a frame waits: the host would NYQRead it now
        else
            Interlocked.Increment(ref statusEvents);
    }

    static void OnProgress(int percent, UIntPtr param)
    {
        if (lastPercent < 0 || percent / 25 != lastPercent / 25 || percent == 100)
            Console.WriteLine("  firmware {0} %", percent);
        lastPercent = percent;
    }

    static int Failed(IntPtr reader, string what)
    {
        int code = NYQ.NYQGetLastError(reader);
        Console.WriteLine("{0} failed: error {1} {2}", what, code, NYQ.ErrorName(code));
        return 1;
    }

    static int Run(IntPtr reader, string firmwarePath)
    {
        Console.WriteLine("reader ready: {0}", NYQ.NYQGetStatus(reader) == 1 ? "yes" : "no (CTS low)");
        if (NYQ.NYQRegisterISR(reader, onCardEvent, UIntPtr.Zero) == 0)
            return Failed(reader, "NYQRegisterISR");

        byte[] version = new byte[4];
        if (NYQ.NYQControl(reader, 0, null, version) == 0)
            return Failed(reader, "NYQControl 0");
        Console.WriteLine("command 0 answered {0}", BitConverter.ToString(version).Replace('-', ' '));

        byte[] word = new byte[NYQ.CONFIG_WORD_SIZE];
        byte[] again = new byte[NYQ.CONFIG_WORD_SIZE];
        if (NYQ.NYQGetconfigureWordRS232(reader, word) == 0)
            return Failed(reader, "NYQGetconfigureWordRS232");
        word[0] ^= 0x01;
        if (NYQ.NYQSetconfigureWordRS232(reader, word) == 0 || NYQ.NYQGetconfigureWordRS232(reader, again) == 0)
            return Failed(reader, "writing the configuration word");
        bool same = Convert.ToBase64String(word) == Convert.ToBase64String(again);
        Console.WriteLine("configuration word written and read back: {0}", same ? "same" : "differs");
        if (!same)
            return 1;

        if (firmwarePath != null)
        {
            FirmwareRequest request = new FirmwareRequest {
                filePath = firmwarePath, fileFormat = NYQ.FIRMWARE_BIN, progressCallback = onProgress,
                progressParam = UIntPtr.Zero
            };
            if (NYQ.NYQControlFirmware(reader, NYQ.FIRMWARE_DOWNLOAD_CODE, ref request, null) == 0)
                return Failed(reader, "the firmware download");
            Console.WriteLine("firmware downloaded");
        }

        // The watcher reports readiness once after registration; give it the time of one cycle.
        for (int i = 0; i < 20 && Volatile.Read(ref statusEvents) == 0; ++i)
            Thread.Sleep(100);
        NYQ.NYQUnRegisterISR(reader);
        Console.WriteLine("card events: {0} status, {1} data", statusEvents, dataEvents);
        if (statusEvents == 0)
            return 1;

        // A failure leaves its code in the session until another failure or NYQSetLastError.
        if (NYQ.NYQControl(reader, 25, null, null) != 0 || NYQ.NYQGetLastError(reader) != NYQ.ERR_BAD_COMMAND)
        {
            Console.WriteLine("command 25 was not refused with NYQ_ERR_BAD_COMMAND");
            return 1;
        }
        Console.WriteLine("command 25 refused as expected: {0}", NYQ.ErrorName(NYQ.NYQGetLastError(reader)));
        NYQ.NYQSetLastError(reader, NYQ.OK);
        return 0;
    }

    static int Main(string[] args)
    {
        if (args.Length < 1 || args.Length > 2)
        {
            Console.WriteLine("usage: Example PORT [FIRMWARE.bin]");
            return 2;
        }
        int major, minor;
        NYQ.NYQGetVersion(out major, out minor);
        Console.WriteLine("NYQLib {0}.{1}", major, minor);

        // 9600 baud, no parity, 1000 ms read timeout; the open waits 1.5 s for the reader to settle.
        IntPtr reader = NYQ.NYQOpen(args[0], 9600, NYQ.PARITY_NONE, 1000);
        if (reader == IntPtr.Zero)
        {
            Console.WriteLine("{0} could not be opened", args[0]); // no session, so no error code
            return 1;
        }
        int status = Run(reader, args.Length == 2 ? args[1] : null);
        NYQ.NYQClose(reader); // stops the watcher, waits 1.5 s, closes the port
        GC.KeepAlive(onCardEvent);
        Console.WriteLine(status == 0 ? "example passed" : "example failed");
        return status;
    }
}
