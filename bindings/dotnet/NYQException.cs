// SPDX-License-Identifier: MIT
// The exception type of the class library: a call of the library failed. A reader's call carries
// the session's error code of that very call (the reader clears the code before each call); an open,
// which leaves no session, and the PS/2 channel, which keeps no code, carry none (a reader's failed
// open is an NYQOpenException, with the system's cause instead).
using System;

namespace NYQLib
{
    /// <summary>A call of NYQLib failed. <see cref="Code"/> is the session's error code recorded by that
    /// call, or null where there is no code to read (a failed open, every PS/2 call).</summary>
    public class NYQException : Exception
    {
        /// <summary>A failure that carries no error code.</summary>
        /// <param name="operation">What was called, for example "NYQOpen(COM3)".</param>
        /// <param name="reason">Why it failed, in words; may be null.</param>
        /// <param name="inner">An exception that came with the failure (a progress report's); may be null.</param>
        public NYQException(string operation, string reason, Exception inner = null)
            : base(operation + " failed" + (string.IsNullOrEmpty(reason) ? "" : ": " + reason), inner)
        {
            Operation = operation;
            Name = "";
        }

        /// <summary>A failure of a reader's call with the session's error code after it.</summary>
        /// <param name="operation">What was called, for example "NYQControl(5)".</param>
        /// <param name="code">The session's error code after the call.</param>
        /// <param name="reason">What the binding adds about the failure; may be null.</param>
        /// <param name="inner">An exception that came with the failure (a progress report's); may be null.</param>
        public NYQException(string operation, int code, string reason, Exception inner = null)
            : base(Describe(operation, code, reason), inner)
        {
            Operation = operation;
            Code = code;
            Name = NYQ.ErrorName(code);
        }

        /// <summary>What was called.</summary>
        public string Operation { get; private set; }

        /// <summary>The session's error code recorded by the failed call; null where there is none.
        /// 0 (NYQ_OK) means that the call failed without recording a code, which some calls do (for
        /// example a write while the reader is not ready, or a refused card-event registration).</summary>
        public int? Code { get; private set; }

        /// <summary>The code's name as the header spells it ("NYQ_ERR_READ"); "" without a code.</summary>
        public string Name { get; private set; }

        static string Describe(string operation, int code, string reason)
        {
            string meaning = NYQ.ErrorMeaning(code);
            string text = string.Format("{0} failed: {1} ({2})", operation, NYQ.ErrorName(code), code);
            if (code == NYQ.OK)
                text += ": the library recorded no error code";
            else if (meaning.Length > 0)
                text += ": " + meaning;
            return string.IsNullOrEmpty(reason) ? text : text + "; " + reason;
        }
    }
}
