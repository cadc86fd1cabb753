Attribute VB_Name = "NYQLib"
' SPDX-License-Identifier: MIT
' NYQLib for Visual Basic 6 (and VBA in 32-bit Office): declarations of the 32-bit NYQLib.dll.
'
' The DLL's exports are __stdcall under plain names, which is what Declare calls. Put NYQLib.dll
' beside the program (or the .vbp while running in the IDE).
'
' Types: every handle and NYQParam is a Long (32 bits in the 32-bit DLL); 0 is the only invalid
' handle. A C int is a Long; unsigned char buffers are passed as the first element of a Byte array,
' ByRef (e.g. NYQControl(reader, 0, ByVal 0&, answer(0))). Strings are passed ByVal As String, which
' VB converts to the ANSI text the library expects.
'
' THE CALLBACK LIMITATION: the library calls its callbacks (card events, firmware progress) with the
' __cdecl convention, in which the caller removes the arguments. AddressOf gives only __stdcall
' functions, which remove them themselves, so a VB6 procedure registered directly would leave the
' stack unbalanced after every call and crash the program. Pure VB6 therefore cannot register:
'   - card events: do not call NYQRegisterISR; poll NYQGetStatus on a Timer instead, and read with
'     NYQRead when the reader is expected to send;
'   - firmware progress: pass 0 as progressCallback; the download runs the same, without reports;
'   - or ship a small cdecl thunk DLL of your own (a few lines of C: a __cdecl function that calls
'     the __stdcall function whose address it was given) and register its function instead.
' Callbacks also arrive on the library's watcher thread, where VB6 code must not run anyway.
Option Explicit

' Error codes kept per reader session (NYQGetLastError).
Public Const NYQ_OK As Long = 0
Public Const NYQ_ERR_GENERAL As Long = 1
Public Const NYQ_ERR_PORT_SETUP As Long = 2
Public Const NYQ_ERR_BAD_COMMAND As Long = 3
Public Const NYQ_ERR_BAD_PARAM As Long = 4
Public Const NYQ_ERR_NOT_READY As Long = 5      ' also what NYQGetLastError gives for a 0 handle
Public Const NYQ_ERR_NO_MEMORY As Long = 6
Public Const NYQ_ERR_WRITE As Long = 7
Public Const NYQ_ERR_READ As Long = 8
Public Const NYQ_ERR_BAD_RESPONSE As Long = 9
Public Const NYQ_ERR_REFUSED As Long = 11        ' 10 is never recorded

Public Const NYQ_PARITY_NONE As Long = 0
Public Const NYQ_PARITY_EVEN As Long = 1        ' note: 1 is even and 2 is odd
Public Const NYQ_PARITY_ODD As Long = 2
Public Const NYQ_PARITY_MARK As Long = 3
Public Const NYQ_PARITY_SPACE As Long = 4

Public Const NYQ_STOPBITS_1 As Long = 0
Public Const NYQ_STOPBITS_1_5 As Long = 1
Public Const NYQ_STOPBITS_2 As Long = 2

Public Const NYQ_FLOW_NONE As Long = 0
Public Const NYQ_FLOW_HARDWARE As Long = 1
Public Const NYQ_FLOW_XONXOFF As Long = 2

Public Const NYQ_FIRMWARE_HEX As Long = 0
Public Const NYQ_FIRMWARE_BIN As Long = 1
Public Const NYQ_FIRMWARE_DOWNLOAD_CODE As Long = 17
Public Const NYQ_RESET_CODE As Long = 27
Public Const NYQ_CONFIG_WORD_SIZE As Long = 128
Public Const NYQ_LARGEST_OUTPUT As Long = 65537  ' output buffer for a variable answer

Public Const NYQ_PS2_READ_INFO As Long = 0
Public Const NYQ_PS2_READ_CONFIG As Long = 1
Public Const NYQ_PS2_WRITE_CONFIG As Long = 2
Public Const NYQ_PS2_DOWNLOAD_FIRMWARE As Long = 3

' The record of a firmware download (NYQControl code 17, NYQControlPS2 command 3). filePath is the
' address of a zero-terminated ANSI path: keep it in a Byte array, e.g.
'   path = StrConv(fileName & vbNullChar, vbFromUnicode): request.filePath = VarPtr(path(0))
' and pass the record ByRef as the input: NYQControl(reader, 17, request, ByVal 0&).
Public Type FirmwareRequest
    filePath As Long
    fileFormat As Long          ' NYQ_FIRMWARE_BIN, or anything else for Intel HEX
    progressCallback As Long    ' 0 from VB6: see the callback limitation above
    progressParam As Long
End Type

' Session.
Public Declare Function NYQOpen Lib "NYQLib.dll" (ByVal portName As String, ByVal baudRate As Long, _
    ByVal parity As Long, ByVal readTimeout As Long) As Long
Public Declare Function NYQClose Lib "NYQLib.dll" (ByVal reader As Long) As Long
Public Declare Function NYQRead Lib "NYQLib.dll" (ByVal reader As Long, ByRef buffer As Byte, _
    ByVal length As Long, ByRef bytesRead As Long) As Long
Public Declare Function NYQWrite Lib "NYQLib.dll" (ByVal reader As Long, ByRef data As Byte, _
    ByVal length As Long) As Long
Public Declare Function NYQGetStatus Lib "NYQLib.dll" (ByVal reader As Long) As Long
Public Declare Function NYQSetTimeout Lib "NYQLib.dll" (ByVal reader As Long, ByVal writeTimeout As Long, _
    ByVal readTimeout As Long) As Long
Public Declare Function NYQConfigCOM Lib "NYQLib.dll" (ByVal reader As Long, ByVal restore As Long, _
    ByVal baudRate As Long, ByVal dataBits As Long, ByVal parity As Long, ByVal stopBits As Long, _
    ByVal flowControl As Long) As Long
Public Declare Sub NYQResetCts Lib "NYQLib.dll" (ByVal reader As Long, ByVal rtsLevel As Long)
Public Declare Function NYQGetLastError Lib "NYQLib.dll" (ByVal reader As Long) As Long
Public Declare Function NYQSetLastError Lib "NYQLib.dll" (ByVal reader As Long, ByVal code As Long) As Long
Public Declare Function NYQGetVersion Lib "NYQLib.dll" (ByRef major As Long, ByRef minor As Long) As Long

' Card-event notification: see the callback limitation above before declaring a use of these.
Public Declare Function NYQRegisterISR Lib "NYQLib.dll" (ByVal reader As Long, ByVal callback As Long, _
    ByVal param As Long) As Long
Public Declare Sub NYQUnRegisterISR Lib "NYQLib.dll" (ByVal reader As Long)

' Frames.
Public Declare Function NYQCalculateLRC Lib "NYQLib.dll" (ByRef data As Byte, ByVal length As Long) As Byte
Public Declare Function NYQCheckDataValidity Lib "NYQLib.dll" (ByRef data As Byte, ByVal length As Long) As Long

' Commands 0 to 27: input and output As Any, so that a Byte array element, a FirmwareRequest or
' ByVal 0& (nothing) can be passed.
Public Declare Function NYQControl Lib "NYQLib.dll" (ByVal reader As Long, ByVal commandCode As Long, _
    ByRef inputData As Any, ByRef outputData As Any) As Long

' The reader's 128-byte configuration word: pass word(0) of a Byte array of 128.
Public Declare Function NYQGetconfigureWordRS232 Lib "NYQLib.dll" (ByVal reader As Long, ByRef word As Byte) As Long
Public Declare Function NYQSetconfigureWordRS232 Lib "NYQLib.dll" (ByVal reader As Long, ByRef word As Byte) As Long

' PS/2 keyboard-line channel (needs TVicHW32.dll); it keeps no error code.
Public Declare Function NYQOpenPS2 Lib "NYQLib.dll" () As Long
Public Declare Function NYQClosePS2 Lib "NYQLib.dll" (ByVal channel As Long) As Long
Public Declare Function NYQControlPS2 Lib "NYQLib.dll" (ByVal channel As Long, ByVal command As Long, _
    ByRef inputData As Any, ByRef outputData As Any) As Long

' The name of an error code, as the C header spells it.
Public Function NYQErrorName(ByVal code As Long) As String
    Select Case code
        Case NYQ_OK: NYQErrorName = "NYQ_OK"
        Case NYQ_ERR_GENERAL: NYQErrorName = "NYQ_ERR_GENERAL"
        Case NYQ_ERR_PORT_SETUP: NYQErrorName = "NYQ_ERR_PORT_SETUP"
        Case NYQ_ERR_BAD_COMMAND: NYQErrorName = "NYQ_ERR_BAD_COMMAND"
        Case NYQ_ERR_BAD_PARAM: NYQErrorName = "NYQ_ERR_BAD_PARAM"
        Case NYQ_ERR_NOT_READY: NYQErrorName = "NYQ_ERR_NOT_READY"
        Case NYQ_ERR_NO_MEMORY: NYQErrorName = "NYQ_ERR_NO_MEMORY"
        Case NYQ_ERR_WRITE: NYQErrorName = "NYQ_ERR_WRITE"
        Case NYQ_ERR_READ: NYQErrorName = "NYQ_ERR_READ"
        Case NYQ_ERR_BAD_RESPONSE: NYQErrorName = "NYQ_ERR_BAD_RESPONSE"
        Case NYQ_ERR_REFUSED: NYQErrorName = "NYQ_ERR_REFUSED"
        Case Else: NYQErrorName = "code " & CStr(code)
    End Select
End Function
