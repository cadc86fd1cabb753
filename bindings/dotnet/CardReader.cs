// SPDX-License-Identifier: MIT
// A reader on a serial port, in the manner of System.IO.Ports.SerialPort: set the port and its
// settings, Open, call, Close or Dispose. The session lives in a ReaderHandle (a SafeHandle), so an
// abandoned reader still closes its session when it is collected.
//
// Error codes. The session's code is sticky: no library call clears it on success. Before each call
// that reports through the code the reader clears it (NYQSetLastError(session, 0)), so the code that a
// failed call's NYQException carries is the one that call recorded, not one left from an earlier
// failure; a code of 0 there means that the call failed without recording one. Calls made at the same
// time on one session from several threads share the one code: the code read after a failure is then
// one of theirs.
//
// Card events. StartCardEvents registers the process's one card-event delegate (CardEventRegistration
// explains why one) and CardEvent is raised on the library's watcher thread. Inside a handler the
// reader may read, write and run commands (in a data event the watcher holds the port); stopping the
// events or closing the same reader there throws InvalidOperationException, since the library refuses
// both inside the session's own callbacks.
using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace NYQLib
{
    /// <summary>A card reader on an RS232 port: one session of NYQLib. Calls on an open reader throw
    /// <see cref="NYQException"/> when the library reports a failure, with the error code that the
    /// call recorded (the reader clears the session's code before each call). Members may be called
    /// from any thread.</summary>
    public sealed class CardReader : IDisposable
    {
        /// <summary>The size of the reader's configuration word in bytes.</summary>
        public const int ConfigurationWordSize = NYQ.CONFIG_WORD_SIZE;

        // NYQControl's commands by code: the request data they take and the data bytes of their answer
        // (Variable: the answer carries its own length field). Codes 17 and 27 have methods of their own.
        const int Variable = -1;
        enum Request { None, Byte, Block }
        struct Command
        {
            internal readonly Request Request;
            internal readonly int Answer;

            internal Command(Request request, int answer)
            {
                Request = request;
                Answer = answer;
            }
        }
        static readonly Dictionary<uint, Command> commands = new Dictionary<uint, Command> {
            { 0, new Command(Request.None, 4) },      { 1, new Command(Request.None, 3) },
            { 2, new Command(Request.None, 3) },      { 3, new Command(Request.None, 1) },
            { 4, new Command(Request.Byte, 2) },      { 5, new Command(Request.None, 2) },
            { 6, new Command(Request.Byte, 2) },      { 7, new Command(Request.None, Variable) },
            { 8, new Command(Request.None, 2) },      { 9, new Command(Request.None, Variable) },
            { 10, new Command(Request.Byte, 2) },     { 11, new Command(Request.None, Variable) },
            { 12, new Command(Request.Block, Variable) }, { 13, new Command(Request.Byte, 2) },
            { 14, new Command(Request.Block, Variable) }, { 15, new Command(Request.None, Variable) },
            { 16, new Command(Request.Block, Variable) }, { 18, new Command(Request.None, 2) },
            { 19, new Command(Request.None, 2) },     { 20, new Command(Request.None, 2) },
            { 21, new Command(Request.Byte, 2) },     { 22, new Command(Request.Byte, 2) },
            { 23, new Command(Request.Block, Variable) }, { 24, new Command(Request.Block, Variable) },
        };

        readonly object sync = new object();
        ReaderHandle session;
        string portName;
        int baudRate = 9600;
        LineParity parity = LineParity.None;
        int readTimeout = 1000;

        /// <summary>A reader on the given port, not yet open, at 9600 baud, no parity, 1000 ms read
        /// timeout.</summary>
        /// <param name="portName">"COM1" to "COM10" (on Linux COMn is /dev/ttyS{n-1}); builds for POSIX
        /// systems also take an absolute device path such as "/dev/ttyUSB0".</param>
        public CardReader(string portName)
        {
            PortName = portName;
        }

        /// <summary>A reader on the given port with its settings, not yet open.</summary>
        /// <param name="portName">As for <see cref="CardReader(string)"/>.</param>
        /// <param name="baudRate">The baud rate.</param>
        /// <param name="parity">The parity.</param>
        /// <param name="readTimeout">The read timeout in milliseconds (0 selects 1000 ms).</param>
        public CardReader(string portName, int baudRate, LineParity parity, int readTimeout) : this(portName)
        {
            BaudRate = baudRate;
            Parity = parity;
            ReadTimeout = readTimeout;
        }

        /// <summary>Raised on the library's watcher thread for every card event, from
        /// <see cref="StartCardEvents"/> until <see cref="StopCardEvents"/> or <see cref="Close"/> has
        /// returned (a readiness event already running then may still finish). Handlers may call the
        /// reader's methods, except StopCardEvents, Close and Dispose. An exception that a handler throws
        /// is unhandled on a pool thread, as on any thread of the host.</summary>
        public event EventHandler<CardEventArgs> CardEvent;

        /// <summary>The port's name. It can be changed only while the reader is closed.</summary>
        public string PortName
        {
            get { return portName; }
            set
            {
                if (value == null)
                    throw new ArgumentNullException("value");
                Configure(delegate { portName = value; });
            }
        }

        /// <summary>The baud rate of the open (default 9600). It can be changed only while the reader is
        /// closed; <see cref="ConfigurePort"/> changes the line of an open reader.</summary>
        public int BaudRate
        {
            get { return baudRate; }
            set
            {
                if (value <= 0)
                    throw new ArgumentOutOfRangeException("value", "the baud rate must be positive");
                Configure(delegate { baudRate = value; });
            }
        }

        /// <summary>The parity of the open (default none). It can be changed only while the reader is
        /// closed.</summary>
        public LineParity Parity
        {
            get { return parity; }
            set { Configure(delegate { parity = value; }); }
        }

        /// <summary>The read timeout of the open in milliseconds (default 1000; 0 selects 1000). It can
        /// be changed only while the reader is closed; <see cref="SetTimeouts"/> changes it on an open
        /// reader.</summary>
        public int ReadTimeout
        {
            get { return readTimeout; }
            set
            {
                if (value < 0)
                    throw new ArgumentOutOfRangeException("value", "the read timeout cannot be negative");
                Configure(delegate { readTimeout = value; });
            }
        }

        /// <summary>True between a successful <see cref="Open"/> and <see cref="Close"/>.</summary>
        public bool IsOpen
        {
            get
            {
                ReaderHandle current = session;
                return current != null && !current.IsClosed;
            }
        }

        /// <summary>The open session's handle, for the NYQ functions that this class does not wrap.</summary>
        /// <exception cref="InvalidOperationException">The reader is not open.</exception>
        public ReaderHandle Handle
        {
            get { return OpenSession(); }
        }

        /// <summary>True while card events are started.</summary>
        public bool CardEventsStarted
        {
            get
            {
                ReaderHandle current = session;
                return current != null && current.Registration != null;
            }
        }

        /// <summary>The library's version (NYQGetVersion).</summary>
        public static Version LibraryVersion
        {
            get
            {
                int major, minor;
                NYQ.NYQGetVersion(out major, out minor);
                return new Version(major, minor);
            }
        }

        /// <summary>The LRC of a frame: the exclusive-or of all its bytes (NYQCalculateLRC).</summary>
        /// <param name="data">The frame's bytes before its LRC.</param>
        public static byte CalculateLrc(byte[] data)
        {
            if (data == null)
                throw new ArgumentNullException("data");
            return data.Length == 0 ? (byte)0 : NYQ.NYQCalculateLRC(data, data.Length);
        }

        /// <summary>Whether a received frame is valid: the exclusive-or of all its bytes, LRC included,
        /// is 0 (NYQCheckDataValidity).</summary>
        /// <param name="frame">The whole frame with its LRC.</param>
        public static bool IsValidFrame(byte[] frame)
        {
            if (frame == null)
                throw new ArgumentNullException("frame");
            return frame.Length > 0 && NYQ.NYQCheckDataValidity(frame, frame.Length) == 1;
        }

        /// <summary>Opens the session (NYQOpen): the port with 8 data bits, one stop bit and no flow
        /// control, RTS raised and 1.5 s of settling.</summary>
        /// <exception cref="InvalidOperationException">The reader is already open.</exception>
        /// <exception cref="NYQOpenException">The port could not be opened: no session, so no code, and
        /// the system's error number that says why.</exception>
        public void Open()
        {
            HandleCall.Open(sync, ref session, "the reader on " + portName, () => {
                IntPtr opened = NYQ.NYQOpen(portName, baudRate, (int)parity, readTimeout);
                if (opened == IntPtr.Zero)
                    throw new NYQOpenException(portName, Marshal.GetLastWin32Error());
                return new ReaderHandle(opened);
            });
        }

        /// <summary>Closes the session (NYQClose): stops the card events, waits 1.5 s and closes the
        /// port; the reader may then be opened again. Closing a closed reader does nothing. If another
        /// thread is inside a call on the reader, Close returns at once and the session closes when that
        /// call returns.</summary>
        /// <exception cref="InvalidOperationException">Called inside one of this reader's card-event
        /// handlers or progress reports, where the library refuses to close.</exception>
        public void Close()
        {
            HandleCall.Close(sync, ref session, "a reader");
        }

        /// <summary>The same as <see cref="Close"/>.</summary>
        public void Dispose()
        {
            Close();
        }

        /// <summary>Starts the card events (NYQRegisterISR): the library's watcher thread raises
        /// <see cref="CardEvent"/>, a readiness event at once and then on every change, and a data event
        /// while a frame from the reader waits.</summary>
        /// <exception cref="InvalidOperationException">The reader is not open, or its events are started.</exception>
        /// <exception cref="NYQException">The library refused (for example inside one of its callbacks).</exception>
        public void StartCardEvents()
        {
            lock (sync)
            {
                ReaderHandle current = OpenSession();
                if (current.Registration != null)
                    throw new InvalidOperationException("the card events of " + portName + " are already started");
                CardEventRegistration registration = new CardEventRegistration(this);
                current.Registration = registration;
                bool started = false;
                try
                {
                    Call(current, "NYQRegisterISR",
                         s => NYQ.NYQRegisterISR(s, CardEventRegistration.Callback, registration.Id),
                         result => result == 1 ? null
                                               : "the library refused (the port is closing, or this is inside one " +
                                                 "of its callbacks)");
                    started = true;
                }
                finally
                {
                    if (!started)
                    {
                        current.Registration = null;
                        registration.Stopped();
                    }
                }
            }
        }

        /// <summary>Stops the card events (NYQUnRegisterISR). When it returns no further event starts; a
        /// readiness handler that has run longer than 500 ms may still be finishing. Stopping stopped
        /// events does nothing.</summary>
        /// <exception cref="InvalidOperationException">Called inside one of this reader's card-event
        /// handlers or progress reports, where the library refuses to stop the watcher.</exception>
        public void StopCardEvents()
        {
            // The stop waits for a running data-event callback, whose handler may need the lock: the
            // lock covers only taking the registration out.
            ReaderHandle current;
            CardEventRegistration registration;
            lock (sync)
            {
                current = session;
                registration = current != null ? current.Registration : null;
                if (registration == null)
                    return;
                if (CallbackScope.Inside(current.DangerousGetHandle()))
                    throw new InvalidOperationException(
                        "card events cannot be stopped inside one of the reader's own callbacks");
                current.Registration = null;
            }
            try
            {
                Call(current, "NYQUnRegisterISR", delegate(IntPtr s) {
                    NYQ.NYQUnRegisterISR(s);
                    return 1;
                }, null);
            }
            finally
            {
                // Also when a close on another thread got there first: a call that finds its registration
                // gone raises nothing, and the delegate itself is never freed.
                registration.Stopped();
            }
        }

        /// <summary>Whether the reader is ready: CTS on, or the override of <see cref="ResetCts"/>
        /// (NYQGetStatus, which waits at most 50 ms for the port).</summary>
        public bool IsReady
        {
            get { return Call(OpenSession(), "NYQGetStatus", NYQ.NYQGetStatus, null) == 1; }
        }

        /// <summary>The session's error code (NYQGetLastError), as the last failed call left it; setting
        /// it stores any value (NYQSetLastError).</summary>
        public int ErrorCode
        {
            get { return Call(OpenSession(), "NYQGetLastError", NYQ.NYQGetLastError, null); }
            set { Call(OpenSession(), "NYQSetLastError", s => NYQ.NYQSetLastError(s, value), null); }
        }

        /// <summary>Reads up to <paramref name="count"/> bytes (NYQRead), a byte that the watcher read
        /// ahead first, within the read timeout.</summary>
        /// <param name="buffer">Where the bytes go.</param>
        /// <param name="offset">The index in buffer of the first byte.</param>
        /// <param name="count">How many bytes at most.</param>
        /// <returns>The number of bytes read, at least 1 (0 only for a count of 0).</returns>
        /// <exception cref="NYQException">Nothing arrived (NYQ_ERR_READ).</exception>
        public int Read(byte[] buffer, int offset, int count)
        {
            CheckRange(buffer, offset, count);
            if (count == 0)
                return 0;
            byte[] target = offset == 0 ? buffer : new byte[count];
            int read = Checked("NYQRead", delegate(IntPtr s) {
                int delivered;
                return NYQ.NYQRead(s, target, count, out delivered);
            });
            if (target != buffer)
                Array.Copy(target, 0, buffer, offset, read);
            return read;
        }

        /// <summary>Writes <paramref name="count"/> bytes when the reader is ready (NYQWrite).</summary>
        /// <param name="buffer">The bytes.</param>
        /// <param name="offset">The index in buffer of the first byte.</param>
        /// <param name="count">How many bytes.</param>
        /// <exception cref="NYQException">Not every byte went out: the reader was not ready (no code
        /// recorded) or the write moved no byte (NYQ_ERR_WRITE).</exception>
        public void Write(byte[] buffer, int offset, int count)
        {
            CheckRange(buffer, offset, count);
            if (count == 0)
                return;
            byte[] data = buffer;
            if (offset != 0)
            {
                data = new byte[count];
                Array.Copy(buffer, offset, data, 0, count);
            }
            Call(OpenSession(), "NYQWrite", s => NYQ.NYQWrite(s, data, count), delegate(int result) {
                return result == count ? null
                                       : string.Format("{0} of {1} bytes written{2}", result, count,
                                                       result == 0 ? " (a reader that is not ready records no code)" : "");
            });
        }

        /// <summary>Sets the write and read timeouts of the open port (NYQSetTimeout).</summary>
        /// <param name="writeTimeout">Milliseconds for a write; 0 selects 1000.</param>
        /// <param name="readTimeout">Milliseconds for a read; 0 selects 1000.</param>
        /// <exception cref="NYQException">The port refused them (no code recorded).</exception>
        public void SetTimeouts(int writeTimeout, int readTimeout)
        {
            if (writeTimeout < 0 || readTimeout < 0)
                throw new ArgumentOutOfRangeException(writeTimeout < 0 ? "writeTimeout" : "readTimeout",
                                                      "a timeout cannot be negative");
            Checked("NYQSetTimeout", delegate(IntPtr s) { return NYQ.NYQSetTimeout(s, writeTimeout, readTimeout); });
        }

        /// <summary>Puts other line settings in force on the open port (NYQConfigCOM). While they are in
        /// force the watcher does not look for frames; <see cref="RestorePortSettings"/> puts back
        /// those of the open.</summary>
        /// <param name="baudRate">The baud rate.</param>
        /// <param name="dataBits">5 to 8 data bits.</param>
        /// <param name="parity">The parity.</param>
        /// <param name="stopBits">The stop bits.</param>
        /// <param name="flowControl">The flow control.</param>
        /// <exception cref="NYQException">The port refused them (no code recorded).</exception>
        public void ConfigurePort(int baudRate, int dataBits, LineParity parity, LineStopBits stopBits,
                                  FlowControl flowControl)
        {
            Checked("NYQConfigCOM", delegate(IntPtr s) {
                return NYQ.NYQConfigCOM(s, 0, baudRate, dataBits, (int)parity, (int)stopBits, (int)flowControl);
            });
        }

        /// <summary>Puts the line settings of the open back in force (NYQConfigCOM with restore).</summary>
        /// <exception cref="NYQException">The port refused them (no code recorded).</exception>
        public void RestorePortSettings()
        {
            Checked("NYQConfigCOM(restore)", delegate(IntPtr s) {
                return NYQ.NYQConfigCOM(s, 1, baudRate, 8, (int)parity, (int)LineStopBits.One, (int)FlowControl.None);
            });
        }

        /// <summary>Pulls RTS low and then sets it to the given level (NYQResetCts). A level of 0 also
        /// sets the override that reports the reader ready whatever CTS says.</summary>
        /// <param name="rtsLevel">The level to leave RTS at: 0 low, 1 high.</param>
        public void ResetCts(int rtsLevel)
        {
            Call(OpenSession(), "NYQResetCts", delegate(IntPtr s) {
                NYQ.NYQResetCts(s, rtsLevel);
                return 1;
            }, null);
        }

        /// <summary>Sends the numbered command (NYQControl) and returns the data of its answer.</summary>
        /// <param name="commandCode">0 to 26, except 17 (<see cref="DownloadFirmware"/>); 27 is
        /// <see cref="Reset"/>.</param>
        /// <param name="data">The request data as the command takes it: null, one byte, or a block of up
        /// to 65 535 bytes, whose length field the reader adds.</param>
        /// <returns>The answer's data bytes; for a variable answer, without its length field.</returns>
        /// <exception cref="NYQException">The library reported a failure; a code it does not build gives
        /// NYQ_ERR_BAD_COMMAND, a missing or wrong request NYQ_ERR_BAD_PARAM.</exception>
        public byte[] Control(uint commandCode, byte[] data = null)
        {
            if (commandCode == NYQ.FIRMWARE_DOWNLOAD_CODE)
                throw new ArgumentException("code 17 is a firmware download: use DownloadFirmware", "commandCode");
            // A code that the table does not hold goes to the library as it is, which refuses it.
            Command command;
            if (!commands.TryGetValue(commandCode, out command))
                command = new Command(Request.None, 0);
            Request request = command.Request;
            int answer = command.Answer;
            byte[] input = null;
            if (request == Request.Byte && data != null && data.Length > 0)
            {
                input = new[] { data[0] };
            }
            else if (request == Request.Block && data != null)
            {
                if (data.Length > 0xFFFF)
                    throw new ArgumentException("a request block holds at most 65535 bytes", "data");
                input = new byte[data.Length + 2];
                input[0] = (byte)(data.Length >> 8);
                input[1] = (byte)data.Length;
                Array.Copy(data, 0, input, 2, data.Length);
            }
            byte[] output = new byte[NYQ.LARGEST_OUTPUT];
            Checked("NYQControl(" + commandCode + ")",
                    delegate(IntPtr s) { return NYQ.NYQControl(s, commandCode, input, output); });
            int length = answer == Variable ? output[0] << 8 | output[1] : answer;
            byte[] result = new byte[length];
            Array.Copy(output, answer == Variable ? 2 : 0, result, 0, length);
            return result;
        }

        /// <summary>Resets the reader: RTS low for 50 ms, then high and 1.5 s of settling (NYQControl
        /// code 27).</summary>
        /// <exception cref="NYQException">The library reported a failure.</exception>
        public void Reset()
        {
            Checked("NYQControl(27)", delegate(IntPtr s) { return NYQ.NYQControl(s, NYQ.RESET_CODE, null, null); });
        }

        /// <summary>The reader's 128-byte configuration word (NYQGetconfigureWordRS232).</summary>
        /// <exception cref="NYQException">The library reported a failure.</exception>
        public byte[] ReadConfigurationWord()
        {
            byte[] word = new byte[ConfigurationWordSize];
            Checked("NYQGetconfigureWordRS232", delegate(IntPtr s) { return NYQ.NYQGetconfigureWordRS232(s, word); });
            return word;
        }

        /// <summary>Writes the reader's 128-byte configuration word (NYQSetconfigureWordRS232).</summary>
        /// <param name="word">The 128 bytes.</param>
        /// <exception cref="NYQException">The library reported a failure.</exception>
        public void WriteConfigurationWord(byte[] word)
        {
            if (word == null)
                throw new ArgumentNullException("word");
            if (word.Length != ConfigurationWordSize)
                throw new ArgumentException("the configuration word has 128 bytes, not " + word.Length, "word");
            Checked("NYQSetconfigureWordRS232", delegate(IntPtr s) { return NYQ.NYQSetconfigureWordRS232(s, word); });
        }

        /// <summary>Downloads firmware into the reader (NYQControl code 17). The call returns when the
        /// download has ended; progress reports arrive on the calling thread while it runs.</summary>
        /// <param name="path">The firmware file.</param>
        /// <param name="format">Intel HEX or a binary image.</param>
        /// <param name="progress">Receives each whole percentage; may be null. A report that throws ends
        /// the reports, not the download; its exception is thrown when the download has ended.</param>
        /// <exception cref="NYQException">The download failed (NYQ_ERR_REFUSED when it could not start).</exception>
        public void DownloadFirmware(string path, FirmwareFormat format, IProgress<int> progress = null)
        {
            ReaderHandle current = OpenSession();
            const string operation = "NYQControl(17)";
            int code = NYQ.OK;
            // The code is cleared before and read after the download here, since a failure's exception
            // is built once the reports' own exception is known.
            Func<FirmwareRequest, int> download = request => Call(current, operation, s => {
                NYQ.NYQSetLastError(s, NYQ.OK);
                int done = NYQ.NYQControlFirmware(s, NYQ.FIRMWARE_DOWNLOAD_CODE, ref request, null);
                if (done == 0)
                    code = NYQ.NYQGetLastError(s);
                return done;
            }, null);
            FirmwareDownload.Run(current.DangerousGetHandle(), path, format, progress, download,
                                 report => new NYQException(operation, code, null, report));
        }

        // Raised by CardEventRegistration on the watcher thread.
        internal void RaiseCardEvent(CardEventKind kind)
        {
            EventHandler<CardEventArgs> handlers = CardEvent;
            if (handlers != null)
                handlers(this, new CardEventArgs(kind));
        }

        void Configure(Action change)
        {
            lock (sync)
            {
                if (IsOpen)
                    throw new InvalidOperationException("the settings of an open reader cannot be changed");
                change();
            }
        }

        ReaderHandle OpenSession()
        {
            ReaderHandle current = session;
            if (current == null || current.IsClosed)
                throw new InvalidOperationException("the reader on " + portName + " is not open");
            return current;
        }

        static void CheckRange(byte[] buffer, int offset, int count)
        {
            if (buffer == null)
                throw new ArgumentNullException("buffer");
            if (offset < 0 || count < 0 || offset > buffer.Length - count)
                throw new ArgumentOutOfRangeException(offset < 0 || offset > buffer.Length ? "offset" : "count",
                                                      "offset and count must lie within the buffer");
        }

        // A call that reports failure with a result of 0 and the session's code.
        int Checked(string operation, Func<IntPtr, int> call)
        {
            return Call(OpenSession(), operation, call, delegate(int result) { return result == 0 ? "" : null; });
        }

        // Runs one library call on the session, holding the handle so that a close from another thread
        // waits for it. failed gives null for success and otherwise what to add to the exception; the
        // session's code is cleared before such a call. A call without failed (null) cannot fail and
        // leaves the code alone.
        static int Call(ReaderHandle current, string operation, Func<IntPtr, int> call, Func<int, string> failed)
        {
            return HandleCall.Run(current, "the reader", s => {
                if (failed != null)
                    NYQ.NYQSetLastError(s, NYQ.OK);
                int result = call(s);
                string failure = failed != null ? failed(result) : null;
                if (failure != null)
                    throw new NYQException(operation, NYQ.NYQGetLastError(s), failure);
                return result;
            });
        }
    }
}
