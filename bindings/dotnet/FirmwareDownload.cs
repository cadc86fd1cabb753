// SPDX-License-Identifier: MIT
// A firmware download with its progress reported to an IProgress<int>: the part that the reader's
// NYQControl code 17 and the PS/2 channel's command 3 share.
using System;
using System.Runtime.ExceptionServices;

namespace NYQLib
{
    static class FirmwareDownload
    {
        // Runs the download of handle (the session or the channel) on the calling thread, which is also
        // where the library reports progress; call is NYQControlFirmware or NYQControlPS2Firmware with the
        // request, 1 or 0. The progress delegate lives in this frame until the call has returned: the
        // library calls it only during the call. A report that throws is not let through the library's native frames:
        // the download runs to its end without further reports, and the exception is thrown again here
        // after it (a failed download's own exception comes first, with the report's as its inner one).
        internal static void Run(IntPtr handle, string path, FirmwareFormat format, IProgress<int> progress,
                                 Func<FirmwareRequest, int> call, Func<Exception, Exception> failure)
        {
            if (path == null)
                throw new ArgumentNullException("path");
            ExceptionDispatchInfo reportFailure = null;
            ProgressCallback report = null;
            if (progress != null)
            {
                report = delegate(int percent, UIntPtr param) {
                    if (reportFailure != null)
                        return;
                    CallbackScope.Enter(handle);
                    try
                    {
                        progress.Report(percent);
                    }
                    catch (Exception e)
                    {
                        reportFailure = ExceptionDispatchInfo.Capture(e);
                    }
                    finally
                    {
                        CallbackScope.Leave();
                    }
                };
            }
            FirmwareRequest request = new FirmwareRequest {
                filePath = path, fileFormat = (int)format, progressCallback = report, progressParam = UIntPtr.Zero
            };
            int result = call(request);
            GC.KeepAlive(report);
            if (result == 0)
                throw failure(reportFailure != null ? reportFailure.SourceException : null);
            if (reportFailure != null)
                reportFailure.Throw();
        }
    }
}
