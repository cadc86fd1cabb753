// SPDX-License-Identifier: MIT
// Checks the P/Invoke declarations against the library without a reader: every RS232 function is
// found and called with its marshalling (version, LRC, a refused port, a null handle), and the PS/2
// functions, where the library has them, refuse to open without the hardware library.
using System;
using NYQLib;

static class BindingCheck
{
    static int failures = 0;

    static void Check(bool condition, string what)
    {
        Console.WriteLine((condition ? "ok     " : "FAILED ") + what);
        if (!condition) failures++;
    }

    static int Main()
    {
        int major, minor;
        Check(NYQ.NYQGetVersion(out major, out minor) == 1 && major == 0 && minor == 8, "NYQGetVersion gives 0.8");
        byte[] frame = { 0x02, 0x05, 0x00, 0x00 };
        Check(NYQ.NYQCalculateLRC(frame, frame.Length) == 0x07, "NYQCalculateLRC of 02 05 00 00 is 07");
        Check(NYQ.NYQCheckDataValidity(new byte[] { 0x02, 0x05, 0x00, 0x00, 0x07 }, 5) == 1,
              "NYQCheckDataValidity accepts a frame with its LRC");
        Check(NYQ.NYQOpen("COM11", 9600, NYQ.PARITY_NONE, 1000) == IntPtr.Zero, "NYQOpen refuses COM11");
        Check(NYQ.NYQGetLastError(IntPtr.Zero) == NYQ.ERR_NOT_READY, "NYQGetLastError of a null handle is 5");
        Check(NYQ.NYQSetLastError(IntPtr.Zero, 3) == 0, "NYQSetLastError of a null handle is 0");
        int count;
        Check(NYQ.NYQRead(IntPtr.Zero, new byte[4], 4, out count) == 0, "NYQRead of a null handle is 0");
        Check(NYQ.NYQControl(IntPtr.Zero, 0, null, new byte[4]) == 0, "NYQControl of a null handle is 0");
        NYQ.NYQUnRegisterISR(IntPtr.Zero);
        NYQ.NYQResetCts(IntPtr.Zero, 1);
        Check(NYQ.NYQRegisterISR(IntPtr.Zero, (r, e, p) => { }, UIntPtr.Zero) == 0, "NYQRegisterISR of a null handle is 0");
        try
        {
            Check(NYQ.NYQOpenPS2() == IntPtr.Zero, "NYQOpenPS2 opens no channel without TVicHW32");
            Check(NYQ.NYQClosePS2(IntPtr.Zero) == 0, "NYQClosePS2 of a null handle is 0");
        }
        catch (EntryPointNotFoundException)
        {
            Console.WriteLine("note   this library has no PS/2 functions yet");
        }
        Console.WriteLine(failures == 0 ? "binding check passed" : "binding check FAILED");
        return failures == 0 ? 0 : 1;
    }
}
