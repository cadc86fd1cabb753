// SPDX-License-Identifier: MIT
// A first .NET host for NYQLib over its class library, the same steps as examples/c: open, readiness,
// card events, a command, the configuration word, a firmware download with progress, and the error
// codes.
//
//   mcs -out:NYQLib.Net.dll -target:library bindings/dotnet/*.cs
//   mcs -r:NYQLib.Net.dll -out:Example.exe examples/csharp/Example.cs
//   mono Example.exe PORT [FIRMWARE.bin]          (Windows: Example.exe COM3 reader.bin)
//
// Exit status: 0 when every step worked, 1 when one failed (the message names the error code).
using System;
using System.Threading;
using NYQLib;

static class Example
{
    // Prints every 25 % step of a download; reports arrive on the thread that downloads.
    sealed class ConsoleProgress : IProgress<int>
    {
        int last = -1;

        public void Report(int percent)
        {
            if (last < 0 || percent / 25 != last / 25 || percent == 100)
                Console.WriteLine("  firmware {0} %", percent);
            last = percent;
        }
    }

    static int statusEvents = 0;
    static int dataEvents = 0;

    // On the library's watcher thread.
    static void OnCardEvent(object sender, CardEventArgs e)
    {
        if (e.Kind == CardEventKind.Data)
            Interlocked.Increment(ref dataEvents); // a frame waits: the host would Read it now
        else
            Interlocked.Increment(ref statusEvents);
    }

    static void Run(CardReader reader, string firmwarePath)
    {
        Console.WriteLine("reader ready: {0}", reader.IsReady ? "yes" : "no (CTS low)");
        reader.CardEvent += OnCardEvent;
        reader.StartCardEvents();

        byte[] version = reader.Control(0);
        Console.WriteLine("command 0 answered {0}", BitConverter.ToString(version).Replace('-', ' '));

        byte[] word = reader.ReadConfigurationWord();
        word[0] ^= 0x01;
        reader.WriteConfigurationWord(word);
        bool same = Convert.ToBase64String(word) == Convert.ToBase64String(reader.ReadConfigurationWord());
        Console.WriteLine("configuration word written and read back: {0}", same ? "same" : "differs");
        if (!same)
            throw new InvalidOperationException("the configuration word read back differs");

        if (firmwarePath != null)
        {
            reader.DownloadFirmware(firmwarePath, FirmwareFormat.Binary, new ConsoleProgress());
            Console.WriteLine("firmware downloaded");
        }

        // The watcher reports readiness once after the start; give it the time of one cycle.
        for (int i = 0; i < 20 && Volatile.Read(ref statusEvents) == 0; ++i)
            Thread.Sleep(100);
        reader.StopCardEvents(); // no event starts after this returns
        Console.WriteLine("card events: {0} status, {1} data", statusEvents, dataEvents);
        if (statusEvents == 0)
            throw new InvalidOperationException("no readiness event arrived");

        // A failure throws NYQException with the code that the failed call recorded.
        try
        {
            reader.Control(25);
            throw new InvalidOperationException("command 25 was not refused");
        }
        catch (NYQException e)
        {
            if (e.Code != NYQ.ERR_BAD_COMMAND)
                throw;
            Console.WriteLine("command 25 refused as expected: {0}", e.Name);
        }
    }

    static int Main(string[] args)
    {
        if (args.Length < 1 || args.Length > 2)
        {
            Console.WriteLine("usage: Example PORT [FIRMWARE.bin]");
            return 2;
        }
        Console.WriteLine("NYQLib {0}", CardReader.LibraryVersion);
        try
        {
            // 9600 baud, no parity, 1000 ms read timeout; the open waits 1.5 s for the reader to settle.
            // Dispose stops the card events, waits 1.5 s and closes the port.
            using (CardReader reader = new CardReader(args[0], 9600, LineParity.None, 1000))
            {
                reader.Open();
                Run(reader, args.Length == 2 ? args[1] : null);
            }
        }
        catch (NYQException e)
        {
            Console.WriteLine(e.Message); // names the call, the error code and what it means
            Console.WriteLine("example failed");
            return 1;
        }
        catch (InvalidOperationException e)
        {
            Console.WriteLine(e.Message);
            Console.WriteLine("example failed");
            return 1;
        }
        Console.WriteLine("example passed");
        return 0;
    }
}
