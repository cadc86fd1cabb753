// SPDX-License-Identifier: MIT
// The codes of the line settings and of the firmware file formats, as the library takes them.
namespace NYQLib
{
    /// <summary>Parity codes of NYQOpen and NYQConfigCOM. Note that 1 is even and 2 is odd, unlike
    /// System.IO.Ports.Parity.</summary>
    public enum LineParity
    {
        /// <summary>No parity bit.</summary>
        None = NYQ.PARITY_NONE,
        /// <summary>Even parity.</summary>
        Even = NYQ.PARITY_EVEN,
        /// <summary>Odd parity.</summary>
        Odd = NYQ.PARITY_ODD,
        /// <summary>The parity bit always 1.</summary>
        Mark = NYQ.PARITY_MARK,
        /// <summary>The parity bit always 0.</summary>
        Space = NYQ.PARITY_SPACE,
    }

    /// <summary>Stop-bit codes of NYQConfigCOM.</summary>
    public enum LineStopBits
    {
        /// <summary>One stop bit.</summary>
        One = NYQ.STOPBITS_1,
        /// <summary>One and a half stop bits.</summary>
        OnePointFive = NYQ.STOPBITS_1_5,
        /// <summary>Two stop bits.</summary>
        Two = NYQ.STOPBITS_2,
    }

    /// <summary>Flow-control codes of NYQConfigCOM.</summary>
    public enum FlowControl
    {
        /// <summary>No flow control.</summary>
        None = NYQ.FLOW_NONE,
        /// <summary>RTS/CTS.</summary>
        Hardware = NYQ.FLOW_HARDWARE,
        /// <summary>XON/XOFF.</summary>
        XonXoff = NYQ.FLOW_XONXOFF,
    }

    /// <summary>The format of a firmware file.</summary>
    public enum FirmwareFormat
    {
        /// <summary>An Intel HEX text file.</summary>
        Hex = NYQ.FIRMWARE_HEX,
        /// <summary>A binary image file (the only format of the PS/2 channel).</summary>
        Binary = NYQ.FIRMWARE_BIN,
    }
}
