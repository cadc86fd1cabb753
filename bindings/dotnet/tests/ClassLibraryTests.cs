// SPDX-License-Identifier: MIT
// Tests of the class library (CardReader, PS2Channel) against the library: "offline" needs no reader;
// the others run under nyq-sim against the reader emulator with the options that bindings/CMakeLists.txt
// gives each of them.
//
//   mono ClassLibraryTests.exe TEST [PORT [FIRMWARE.bin]]
//
// Exit status: 0 when every check held, 1 otherwise, 2 on a usage error.
using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using System.Threading;
using NYQLib;

static class ClassLibraryTests
{
    static int failures = 0;
    static string port;
    static string firmware;

    static void Check(bool condition, string what)
    {
        Console.WriteLine((condition ? "ok     " : "FAILED ") + what);
        if (!condition)
            failures++;
    }

    // The exception that action throws, or null.
    static T Thrown<T>(Action action) where T : Exception
    {
        try
        {
            action();
        }
        catch (T e)
        {
            return e;
        }
        return null;
    }

    static CardReader OpenReader()
    {
        CardReader reader = new CardReader(port, 9600, LineParity.None, 1000);
        reader.Open();
        return reader;
    }

    // Records every report synchronously, on the thread that makes it.
    sealed class RecordedProgress : IProgress<int>
    {
        internal readonly List<int> Reports = new List<int>();
        internal int ThrowAt = -1;
        internal Action First; // run inside the first report

        public void Report(int percent)
        {
            Reports.Add(percent);
            if (Reports.Count == 1 && First != null)
                First();
            if (Reports.Count == ThrowAt)
                throw new ArithmeticException("report " + ThrowAt + " refused");
        }
    }

    static void Offline()
    {
        NYQException open = Thrown<NYQException>(() => new CardReader("COM11").Open());
        Check(open != null && open.Code == null && open.Message.Contains("COM11"),
              "an open refused by the library throws NYQException without a code, naming the port");
        var opens = new[] {
            new { Port = "/no/such/port", Errno = 2, Text = "No such file or directory" },
            new { Port = "/dev/null", Errno = 25, Text = "Inappropriate ioctl for device" },
            new { Port = "COM11", Errno = 22, Text = "Invalid argument" },
        };
        foreach (var o in opens)
        {
            NYQOpenException e = Thrown<NYQOpenException>(() => new CardReader(o.Port).Open());
            Check(e != null && e.NativeErrorCode == o.Errno && e.SystemMessage == o.Text && e.PortName == o.Port &&
                  e.Code == null && e.Message == string.Format("NYQOpen({0}) failed: {1} (errno {2})", o.Port, o.Text, o.Errno),
                  string.Format("an open of {0} throws NYQOpenException with errno {1}, \"{2}\" (got {3})", o.Port, o.Errno,
                                o.Text, e == null ? "no exception" : e.NativeErrorCode + ": " + e.Message));
        }
        Check(CardReader.LibraryVersion == new Version(0, 8), "LibraryVersion is 0.8");
        Check(CardReader.CalculateLrc(new byte[] { 0x02, 0x05, 0x00, 0x00 }) == 0x07, "the LRC of 02 05 00 00 is 07");
        Check(CardReader.IsValidFrame(new byte[] { 0x02, 0x05, 0x00, 0x00, 0x07 }) &&
              !CardReader.IsValidFrame(new byte[] { 0x02, 0x05, 0x00, 0x00, 0x06 }) && !CardReader.IsValidFrame(new byte[0]),
              "IsValidFrame takes a frame whose bytes, LRC included, give 0, and no other");
        CardReader closed = new CardReader("COM3");
        Check(Thrown<InvalidOperationException>(() => closed.Control(5)) != null &&
              Thrown<InvalidOperationException>(() => closed.StartCardEvents()) != null,
              "calls on a reader that is not open throw InvalidOperationException");
        closed.Close();
        closed.StopCardEvents();
        Check(true, "Close and StopCardEvents on a reader that is not open do nothing");

        PS2Channel channel = new PS2Channel();
        Check(Thrown<InvalidOperationException>(() => channel.ReadInfo()) != null,
              "a PS/2 command on a channel that is not open throws InvalidOperationException");
        try
        {
            NYQException ps2 = Thrown<NYQException>(() => channel.Open());
            Check(ps2 != null && ps2.Code == null && ps2.Name == "" && !channel.IsOpen,
                  "PS2Channel.Open without TVicHW32 throws NYQException without a code");
        }
        catch (EntryPointNotFoundException)
        {
            Console.WriteLine("note   this library has no PS/2 functions");
        }
        NYQException withCode = new NYQException("NYQControl(5)", NYQ.ERR_BAD_RESPONSE, null);
        Check(withCode.Code == 9 && withCode.Name == "NYQ_ERR_BAD_RESPONSE" &&
              withCode.Message == "NYQControl(5) failed: NYQ_ERR_BAD_RESPONSE (9): an answer failed its checks (STX, LRC), or too few records acknowledged",
              "an NYQException names its code and says what it means");
    }

    // Every failure carries the code of its own call, whichever code an earlier one left.
    // nyq-sim: the first answer has a wrong LRC.
    static void Codes()
    {
        using (CardReader reader = OpenReader())
        {
            byte[] buffer = new byte[4];
            var cases = new[] {
                new { What = "a garbled answer", Call = (Action)(() => reader.Control(5)), Code = NYQ.ERR_BAD_RESPONSE },
                new { What = "an unknown command code", Call = (Action)(() => reader.Control(25)), Code = NYQ.ERR_BAD_COMMAND },
                new { What = "a command without its request byte", Call = (Action)(() => reader.Control(4)), Code = NYQ.ERR_BAD_PARAM },
                new { What = "a read with nothing to read", Call = (Action)(() => reader.Read(buffer, 0, 4)), Code = NYQ.ERR_READ },
            };
            foreach (var c in cases)
            {
                NYQException e = Thrown<NYQException>(c.Call);
                Check(e != null && e.Code == c.Code && e.Name == NYQ.ErrorName(c.Code) && e.Message.Contains(e.Name),
                      string.Format("{0} throws NYQException with {1} (got {2})", c.What, NYQ.ErrorName(c.Code),
                                    e == null ? "no exception" : e.Code + " " + e.Name));
            }
            byte[] answer = reader.Control(5);
            Check(answer.Length == 2 && answer[0] == 0x90 && answer[1] == 0x00 && reader.ErrorCode == NYQ.OK,
                  "the next command answers 90 00, and the code it left is 0");
            byte[] word = reader.ReadConfigurationWord();
            word[0] ^= 0x01;
            reader.WriteConfigurationWord(word);
            Check(Convert.ToBase64String(reader.ReadConfigurationWord()) == Convert.ToBase64String(word),
                  "the configuration word is written and read back");
        }
    }

    // The request and answer shapes of Control, and the line settings. nyq-sim: the reader answers a
    // status with 90 00, other fixed answers with bytes counting up, variable ones with the request.
    static void Commands()
    {
        using (CardReader reader = OpenReader())
        {
            var cases = new[] {
                new { Code = 0u, Data = (byte[])null, Answer = "01-02-03-04" },
                new { Code = 1u, Data = (byte[])null, Answer = "02-03-04" },
                new { Code = 4u, Data = new byte[] { 0x01, 0x77 }, Answer = "90-00" }, // one byte of it sent
                new { Code = 12u, Data = new byte[] { 0xAA, 0xBB, 0xCC }, Answer = "AA-BB-CC" }, // no length field
            };
            foreach (var c in cases)
            {
                string answer = BitConverter.ToString(reader.Control(c.Code, c.Data));
                Check(answer == c.Answer, string.Format("Control({0}) answers {1} (got {2})", c.Code, c.Answer, answer));
            }
            Check(Thrown<ArgumentException>(() => reader.Control(17)) != null &&
                  Thrown<ArgumentException>(() => reader.Control(12, new byte[0x10000])) != null,
                  "Control refuses code 17 and a block of more than 65535 bytes with ArgumentException");
            reader.ConfigurePort(19200, 8, LineParity.Even, LineStopBits.Two, FlowControl.None);
            reader.RestorePortSettings();
            reader.SetTimeouts(500, 500);
            Check(reader.Control(5).Length == 2, "after other line settings, their restore and new timeouts a command runs");
            Check(Thrown<ArgumentOutOfRangeException>(() => reader.SetTimeouts(-1, 0)) != null,
                  "a negative timeout throws ArgumentOutOfRangeException");
            Check(Thrown<InvalidOperationException>(() => reader.BaudRate = 19200) != null,
                  "the open's settings cannot be changed while the reader is open");
        }
    }

    // Calls that fail without recording a code carry 0, not a code left in the session.
    // nyq-sim: CTS is never on.
    static void NotReady()
    {
        using (CardReader reader = OpenReader())
        {
            Check(!reader.IsReady, "IsReady is false while CTS is off");
            var cases = new[] {
                new { What = "a command", Call = (Action)(() => reader.Control(5)), Code = NYQ.ERR_NOT_READY },
                new { What = "a write", Call = (Action)(() => reader.Write(new byte[] { 1, 2 }, 0, 2)), Code = NYQ.OK },
                new { What = "a configuration-word read", Call = (Action)(() => reader.ReadConfigurationWord()),
                      Code = NYQ.ERR_NOT_READY },
            };
            foreach (var c in cases)
            {
                reader.ErrorCode = NYQ.ERR_BAD_RESPONSE; // what an earlier failure left
                NYQException e = Thrown<NYQException>(c.Call);
                Check(e != null && e.Code == c.Code,
                      string.Format("{0} while not ready throws NYQException with {1}, not the code left before it (got {2})",
                                    c.What, NYQ.ErrorName(c.Code), e == null ? "no exception" : e.Code.ToString()));
            }
            reader.ResetCts(0);
            Check(reader.IsReady, "ResetCts(0) sets the override: IsReady is true");
        }
    }

    // nyq-sim: the start command of a download is refused.
    static void Refused()
    {
        using (CardReader reader = OpenReader())
        {
            RecordedProgress progress = new RecordedProgress();
            NYQException e = Thrown<NYQException>(() => reader.DownloadFirmware(firmware, FirmwareFormat.Binary, progress));
            Check(e != null && e.Code == NYQ.ERR_REFUSED && !progress.Reports.Contains(100),
                  "a refused download throws NYQException with NYQ_ERR_REFUSED and never reports 100 (got " +
                  (e == null ? "no exception" : e.Name) + ")");
        }
    }

    // nyq-sim: binary download mode.
    static void Progress()
    {
        using (CardReader reader = OpenReader())
        {
            RecordedProgress failing = new RecordedProgress { ThrowAt = 2 };
            ArithmeticException e = Thrown<ArithmeticException>(() => reader.DownloadFirmware(firmware, FirmwareFormat.Binary, failing));
            Check(e != null && e.Message == "report 2 refused" && failing.Reports.Count == 2,
                  "a report that throws ends the reports; its exception comes after the download");
            Exception closeInside = null, commandInside = null;
            RecordedProgress progress = new RecordedProgress();
            progress.First = () => {
                closeInside = Thrown<InvalidOperationException>(reader.Close);
                reader.ErrorCode = NYQ.ERR_BAD_RESPONSE; // what an earlier failure left
                commandInside = Thrown<NYQException>(() => reader.Control(5));
            };
            reader.DownloadFirmware(firmware, FirmwareFormat.Binary, progress);
            Check(closeInside != null && reader.IsOpen, "Close inside a progress report throws InvalidOperationException");
            Check(commandInside != null && ((NYQException)commandInside).Code == NYQ.ERR_GENERAL,
                  "a command inside a progress report throws NYQException with NYQ_ERR_GENERAL");
            bool rising = progress.Reports.Count > 1;
            for (int i = 1; i < progress.Reports.Count; ++i)
                rising &= progress.Reports[i] >= progress.Reports[i - 1];
            Check(rising && progress.Reports[progress.Reports.Count - 1] == 100,
                  "the download reports rising percentages to IProgress, the last 100 (" +
                  string.Join(" ", progress.Reports) + ")");
        }
    }

    // Dispose and Close close the session: the port opens again. A call running on another thread ends
    // first. nyq-sim: the reader answers only commands.
    static void Lifetime()
    {
        using (CardReader reader = OpenReader())
        {
            NYQException second = Thrown<NYQException>(() => OpenReader());
            Check(second != null && second.Code == null, "a second reader cannot open the port while the first holds it");
        }
        CardReader again = OpenReader();
        Check(again.IsOpen, "after Dispose the port opens again");
        again.Close();
        Check(!again.IsOpen && Thrown<InvalidOperationException>(() => again.Control(5)) != null,
              "a closed reader refuses calls with InvalidOperationException");
        again.Open();
        Check(again.Control(5).Length == 2, "a closed reader opens again and runs a command");

        NYQException readFailure = null;
        ManualResetEvent started = new ManualResetEvent(false);
        Thread reading = new Thread(() => {
            started.Set();
            readFailure = Thrown<NYQException>(() => again.Read(new byte[4], 0, 4));
        });
        reading.Start();
        started.WaitOne();
        Thread.Sleep(300); // the read waits its 1000 ms for a byte that never comes
        again.Dispose();
        reading.Join();
        Check(readFailure != null && readFailure.Code == NYQ.ERR_READ,
              "a read in progress during Dispose ends with its own failure, NYQ_ERR_READ");
        using (CardReader third = OpenReader())
            Check(third.IsOpen, "after that Dispose the port opens again");
    }

    static int statusEvents, dataFrames, badFrames, refusedInside;

    static void OnCardEvent(object sender, CardEventArgs e)
    {
        CardReader reader = (CardReader)sender;
        if (e.Kind == CardEventKind.Status)
        {
            Interlocked.Increment(ref statusEvents);
            return;
        }
        // A frame waits: 02h, the length 00 03, A1 B2 C3, the LRC.
        byte[] frame = new byte[7];
        int got = 0;
        while (got < frame.Length)
            got += reader.Read(frame, got, frame.Length - got);
        if (CardReader.IsValidFrame(frame) && frame[3] == 0xA1 && frame[5] == 0xC3)
            Interlocked.Increment(ref dataFrames);
        else
            Interlocked.Increment(ref badFrames);
        if (Thrown<InvalidOperationException>(reader.StopCardEvents) != null &&
            Thrown<InvalidOperationException>(reader.Close) != null)
            Interlocked.Increment(ref refusedInside);
    }

    // Collections back to back, several hundred a second, with garbage between them. The 1 ms pause
    // lets the watcher thread through: every collection stops it, and without a pause it would make
    // hardly a call between them.
    static void CollectHard(int milliseconds)
    {
        DateTime end = DateTime.UtcNow.AddMilliseconds(milliseconds);
        while (DateTime.UtcNow < end)
        {
            for (int i = 0; i < 1000; ++i)
                GC.KeepAlive(new byte[256]);
            GC.Collect();
            GC.WaitForPendingFinalizers();
            Thread.Sleep(1);
        }
    }

    // Starts card events on a reader that nothing references afterwards.
    [MethodImpl(MethodImplOptions.NoInlining)]
    static void Abandon()
    {
        CardReader reader = OpenReader();
        reader.CardEvent += OnCardEvent;
        reader.StartCardEvents();
    }

    // The collector runs hard while events arrive, stops and restarts them, and collects an abandoned
    // reader whose watcher runs. nyq-sim: a card frame every 400 ms.
    static void Events()
    {
        using (CardReader reader = OpenReader())
        {
            reader.CardEvent += OnCardEvent;
            for (int round = 0; round < 3; ++round)
            {
                reader.StartCardEvents();
                Check(reader.CardEventsStarted, "card events started, round " + round);
                CollectHard(2000);
                reader.StopCardEvents();
            }
            int frames = Volatile.Read(ref dataFrames), statuses = Volatile.Read(ref statusEvents);
            CollectHard(600);
            Check(Volatile.Read(ref dataFrames) == frames && Volatile.Read(ref statusEvents) == statuses,
                  "no event after StopCardEvents has returned");
            Check(statuses >= 3, "a readiness event after every start (" + statuses + ")");
            Check(frames >= 3 && badFrames == 0, "the handlers read whole, valid frames (" + frames + ", " + badFrames + " bad)");
            Check(refusedInside == frames, "StopCardEvents and Close inside a handler throw InvalidOperationException");
        }

        Abandon();
        CollectHard(1000);
        CardReader next = OpenWithin(20);
        Check(next != null, "an abandoned reader with running events is closed by the collector: the port opens again");
        if (next == null)
            return;

        // The handler is inside a long call (a reset: 1.5 s of settling) when another thread disposes
        // the reader: the session closes once the call and the handler have returned, which the library
        // would refuse on the handler's own thread.
        ManualResetEvent resetting = new ManualResetEvent(false);
        bool resetReturned = false;
        next.CardEvent += (sender, e) => {
            if (e.Kind != CardEventKind.Status || resetting.WaitOne(0))
                return;
            resetting.Set();
            next.Reset();
            resetReturned = true;
        };
        next.StartCardEvents();
        bool handlerRan = resetting.WaitOne(5000);
        Thread.Sleep(200);
        next.Dispose();
        CardReader last = OpenWithin(10);
        Check(handlerRan && last != null && resetReturned,
              "a Dispose while a handler is inside a call closes the session once the handler has returned");
        if (last != null)
            last.Dispose();
    }

    // Opens the port as soon as it is free, collecting meanwhile; null if it stays taken.
    static CardReader OpenWithin(int seconds)
    {
        DateTime deadline = DateTime.UtcNow.AddSeconds(seconds);
        while (DateTime.UtcNow < deadline)
        {
            CollectHard(200);
            try
            {
                return OpenReader();
            }
            catch (NYQException)
            {
            }
        }
        return null;
    }

    // A handler's exception does not unwind through the library: it is unhandled on a pool thread, with
    // its own type and message, where the runtime then ends the process. This test ends it first, with
    // the verdict, once the reader is closed: with _exit, since Mono's orderly exit waits for the thread
    // that is inside the UnhandledException event.
    static void HandlerException()
    {
        CardReader reader = OpenReader();
        Thread watcher = null;
        ManualResetEvent unhandled = new ManualResetEvent(false);
        AppDomain.CurrentDomain.UnhandledException += (sender, e) => {
            ArithmeticException thrown = e.ExceptionObject as ArithmeticException;
            Check(thrown != null && thrown.Message == "handler refused", "the handler's exception is the one unhandled");
            Check(Thread.CurrentThread.IsThreadPoolThread && Thread.CurrentThread != watcher,
                  "it is unhandled on a pool thread, not the watcher thread");
            unhandled.Set();
            Thread.Sleep(Timeout.Infinite);
        };
        reader.CardEvent += (sender, e) => {
            watcher = Thread.CurrentThread;
            throw new ArithmeticException("handler refused");
        };
        reader.StartCardEvents();
        Check(unhandled.WaitOne(10000), "the handler's exception reached the UnhandledException event");
        reader.Dispose();
        Console.WriteLine(failures == 0 ? "handler-exception passed" : "handler-exception FAILED");
        Console.Out.Flush();
        _exit(failures == 0 ? 0 : 1);
    }

    [DllImport("libc")]
    static extern void _exit(int status);

    static int Main(string[] args)
    {
        var tests = new Dictionary<string, Action> {
            { "offline", Offline }, { "codes", Codes }, { "commands", Commands }, { "not-ready", NotReady }, { "refused", Refused },
            { "progress", Progress }, { "lifetime", Lifetime }, { "events", Events },
            { "handler-exception", HandlerException },
        };
        Action test;
        if (args.Length < 1 || !tests.TryGetValue(args[0], out test) || (args[0] != "offline" && args.Length < 2))
        {
            Console.WriteLine("usage: ClassLibraryTests {0} [PORT [FIRMWARE.bin]]", string.Join("|", tests.Keys));
            return 2;
        }
        port = args.Length > 1 ? args[1] : null;
        firmware = args.Length > 2 ? args[2] : null;
        test();
        Console.WriteLine(failures == 0 ? args[0] + " passed" : args[0] + " FAILED");
        return failures == 0 ? 0 : 1;
    }
}
