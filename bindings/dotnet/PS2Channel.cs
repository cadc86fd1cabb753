// SPDX-License-Identifier: MIT
// The reader in the PS/2 keyboard line as a class of its own. The channel keeps no error code: a
// failed command's NYQException carries none, only what was called. At most one channel is open in a
// process, and the library runs one PS/2 command at a time in the whole process.
using System;

namespace NYQLib
{
    /// <summary>The reader in the PS/2 keyboard line (NYQOpenPS2 to NYQClosePS2), reached through
    /// TVicHW32.dll on Windows. At most one channel is open in a process. Failures throw
    /// <see cref="NYQException"/> without a code, since the channel keeps none.</summary>
    public sealed class PS2Channel : IDisposable
    {
        /// <summary>The size of the reader's information value in bytes.</summary>
        public const int InfoSize = 4;

        readonly object sync = new object();
        PS2Handle channel;

        /// <summary>True between a successful <see cref="Open"/> and <see cref="Close"/>.</summary>
        public bool IsOpen
        {
            get
            {
                PS2Handle current = channel;
                return current != null && !current.IsClosed;
            }
        }

        /// <summary>The open channel's handle, for the NYQ functions that this class does not wrap.</summary>
        /// <exception cref="InvalidOperationException">The channel is not open.</exception>
        public PS2Handle Handle
        {
            get { return OpenChannel(); }
        }

        /// <summary>Opens the channel (NYQOpenPS2): loads the hardware-access library and hooks the
        /// keyboard line.</summary>
        /// <exception cref="InvalidOperationException">This channel is already open.</exception>
        /// <exception cref="NYQException">No channel could be opened: the hardware-access library is
        /// missing, or another channel is open in the process.</exception>
        public void Open()
        {
            HandleCall.Open(sync, ref channel, "the PS/2 channel", () => {
                IntPtr opened = NYQ.NYQOpenPS2();
                if (opened == IntPtr.Zero)
                    throw new NYQException("NYQOpenPS2", "no channel (TVicHW32.dll missing or refused, " +
                                           "or a channel is already open in this process)");
                return new PS2Handle(opened);
            });
        }

        /// <summary>Closes the channel (NYQClosePS2). Closing a closed channel does nothing. If another
        /// thread is inside a command, Close returns at once and the channel closes when it returns.</summary>
        /// <exception cref="InvalidOperationException">Called inside a progress report of this channel.</exception>
        public void Close()
        {
            HandleCall.Close(sync, ref channel, "a PS/2 channel");
        }

        /// <summary>The same as <see cref="Close"/>.</summary>
        public void Dispose()
        {
            Close();
        }

        /// <summary>The reader's 4-byte information value (command 0).</summary>
        /// <exception cref="NYQException">The reader did not answer.</exception>
        public byte[] ReadInfo()
        {
            byte[] info = new byte[InfoSize];
            Control("NYQControlPS2(0)", h => NYQ.NYQControlPS2(h, NYQ.PS2_READ_INFO, null, info));
            return info;
        }

        /// <summary>The reader's 128-byte configuration word (command 1).</summary>
        /// <exception cref="NYQException">The reader did not answer.</exception>
        public byte[] ReadConfigurationWord()
        {
            byte[] word = new byte[CardReader.ConfigurationWordSize];
            Control("NYQControlPS2(1)", h => NYQ.NYQControlPS2(h, NYQ.PS2_READ_CONFIG, null, word));
            return word;
        }

        /// <summary>Writes the reader's 128-byte configuration word (command 2).</summary>
        /// <param name="word">The 128 bytes.</param>
        /// <exception cref="NYQException">The reader did not accept it.</exception>
        public void WriteConfigurationWord(byte[] word)
        {
            if (word == null)
                throw new ArgumentNullException("word");
            if (word.Length != CardReader.ConfigurationWordSize)
                throw new ArgumentException("the configuration word has 128 bytes, not " + word.Length, "word");
            Control("NYQControlPS2(2)", h => NYQ.NYQControlPS2(h, NYQ.PS2_WRITE_CONFIG, word, null));
        }

        /// <summary>Downloads firmware from a binary image file (command 3); progress reports arrive on
        /// the calling thread while it runs.</summary>
        /// <param name="path">The binary image file.</param>
        /// <param name="progress">Receives each whole percentage; may be null. A report that throws ends
        /// the reports, not the download; its exception is thrown when the download has ended.</param>
        /// <exception cref="NYQException">The download failed.</exception>
        public void DownloadFirmware(string path, IProgress<int> progress = null)
        {
            const string operation = "NYQControlPS2(3)";
            FirmwareDownload.Run(OpenChannel().DangerousGetHandle(), path, FirmwareFormat.Binary, progress,
                                 request => Call(h => NYQ.NYQControlPS2Firmware(h, NYQ.PS2_DOWNLOAD_FIRMWARE,
                                                                                             ref request, null)),
                                 report => new NYQException(operation, "the channel keeps no error code", report));
        }

        void Control(string operation, Func<IntPtr, int> call)
        {
            if (Call(call) == 0)
                throw new NYQException(operation, "the channel keeps no error code");
        }

        int Call(Func<IntPtr, int> call)
        {
            return HandleCall.Run(OpenChannel(), "the PS/2 channel", call);
        }

        PS2Handle OpenChannel()
        {
            PS2Handle current = channel;
            if (current == null || current.IsClosed)
                throw new InvalidOperationException("the PS/2 channel is not open");
            return current;
        }
    }
}
