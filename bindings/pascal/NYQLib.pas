// SPDX-License-Identifier: MIT
{ NYQLib for Delphi and Free Pascal: declarations of the library's 21 functions, its constants, the
  FirmwareRequest record and the two callback types.

  Calling conventions: the exports are stdcall in the Windows DLLs (what the 32-bit DLL needs; the
  64-bit DLL has one convention, which stdcall also names) and cdecl elsewhere. The callbacks are
  cdecl in every build: declare your callback procedures with cdecl, or the 32-bit stack is
  unbalanced after every call.

  Handles are pointers (NYQHandle, NYQPS2Handle); nil is the only invalid value. NYQParam is
  NativeUInt: 32 bits in the 32-bit DLL, 64 in the 64-bit builds.

  Buffers are passed as untyped var or const parameters: pass the first byte of an array, e.g.
  NYQControl(Reader, 0, nil, @Answer[0]).

  Delphi: uses NYQLib; with NYQLib.dll beside the program.
  Free Pascal on Linux: fpc -Mdelphi, with libNYQLib.so on the library path. }
unit NYQLib;

interface

{$IFDEF FPC}
  {$MODE DELPHI}
  {$PACKRECORDS C}
{$ENDIF}

{$IFDEF MSWINDOWS}
  {$DEFINE NYQ_STDCALL}
{$ENDIF}

const
{$IFDEF MSWINDOWS}
  NYQLibName = 'NYQLib.dll';
{$ELSE}
  NYQLibName = 'NYQLib';
{$ENDIF}

  { Error codes kept per reader session (NYQGetLastError). }
  NYQ_OK = 0;
  NYQ_ERR_GENERAL = 1;
  NYQ_ERR_PORT_SETUP = 2;
  NYQ_ERR_BAD_COMMAND = 3;
  NYQ_ERR_BAD_PARAM = 4;
  NYQ_ERR_NOT_READY = 5;     { also what NYQGetLastError gives for a nil handle }
  NYQ_ERR_NO_MEMORY = 6;
  NYQ_ERR_WRITE = 7;
  NYQ_ERR_READ = 8;
  NYQ_ERR_BAD_RESPONSE = 9;
  NYQ_ERR_REFUSED = 11;      { 10 is never recorded }

  NYQ_EVENT_STATUS = 0;      { readiness changed, and once after registration }
  NYQ_EVENT_DATA = 1;        { the reader started a frame: read it }

  NYQ_PARITY_NONE = 0;
  NYQ_PARITY_EVEN = 1;       { note: 1 is even and 2 is odd }
  NYQ_PARITY_ODD = 2;
  NYQ_PARITY_MARK = 3;
  NYQ_PARITY_SPACE = 4;

  NYQ_STOPBITS_1 = 0;
  NYQ_STOPBITS_1_5 = 1;
  NYQ_STOPBITS_2 = 2;

  NYQ_FLOW_NONE = 0;
  NYQ_FLOW_HARDWARE = 1;
  NYQ_FLOW_XONXOFF = 2;

  NYQ_FIRMWARE_HEX = 0;
  NYQ_FIRMWARE_BIN = 1;
  NYQ_FIRMWARE_DOWNLOAD_CODE = 17;   { NYQControl code whose input is a PFirmwareRequest }
  NYQ_RESET_CODE = 27;
  NYQ_CONFIG_WORD_SIZE = 128;
  NYQ_LARGEST_OUTPUT = 65537;        { output buffer for a variable answer }

  NYQ_PS2_READ_INFO = 0;
  NYQ_PS2_READ_CONFIG = 1;
  NYQ_PS2_WRITE_CONFIG = 2;
  NYQ_PS2_DOWNLOAD_FIRMWARE = 3;

type
  NYQHandle = Pointer;
  NYQPS2Handle = Pointer;
  NYQParam = NativeUInt;

  { Called on the library's watcher thread. }
  TCardEventCallback = procedure(Reader: NYQHandle; Event: Integer; Param: NYQParam); cdecl;
  { Called on the host's thread during a firmware download. }
  TProgressCallback = procedure(Percent: Integer; Param: NYQParam); cdecl;

  TFirmwareRequest = record
    FilePath: PAnsiChar;                { the firmware file }
    FileFormat: Integer;                { NYQ_FIRMWARE_BIN, or anything else for Intel HEX }
    ProgressCallback: TProgressCallback; { may be nil }
    ProgressParam: NYQParam;            { handed unchanged to every report }
  end;
  PFirmwareRequest = ^TFirmwareRequest;

{ Session. }
function NYQOpen(PortName: PAnsiChar; BaudRate, Parity, ReadTimeout: Integer): NYQHandle;
  {$IFDEF NYQ_STDCALL}stdcall{$ELSE}cdecl{$ENDIF}; external NYQLibName;
function NYQClose(Reader: NYQHandle): Integer;
  {$IFDEF NYQ_STDCALL}stdcall{$ELSE}cdecl{$ENDIF}; external NYQLibName;
function NYQRead(Reader: NYQHandle; Buffer: PByte; Length: Integer; BytesRead: PInteger): Integer;
  {$IFDEF NYQ_STDCALL}stdcall{$ELSE}cdecl{$ENDIF}; external NYQLibName;
function NYQWrite(Reader: NYQHandle; Data: PByte; Length: Integer): Integer;
  {$IFDEF NYQ_STDCALL}stdcall{$ELSE}cdecl{$ENDIF}; external NYQLibName;
function NYQGetStatus(Reader: NYQHandle): Integer;
  {$IFDEF NYQ_STDCALL}stdcall{$ELSE}cdecl{$ENDIF}; external NYQLibName;
function NYQSetTimeout(Reader: NYQHandle; WriteTimeout, ReadTimeout: Integer): Integer;
  {$IFDEF NYQ_STDCALL}stdcall{$ELSE}cdecl{$ENDIF}; external NYQLibName;
function NYQConfigCOM(Reader: NYQHandle; Restore, BaudRate, DataBits, Parity, StopBits,
  FlowControl: Integer): Integer;
  {$IFDEF NYQ_STDCALL}stdcall{$ELSE}cdecl{$ENDIF}; external NYQLibName;
procedure NYQResetCts(Reader: NYQHandle; RtsLevel: Integer);
  {$IFDEF NYQ_STDCALL}stdcall{$ELSE}cdecl{$ENDIF}; external NYQLibName;
function NYQGetLastError(Reader: NYQHandle): Integer;
  {$IFDEF NYQ_STDCALL}stdcall{$ELSE}cdecl{$ENDIF}; external NYQLibName;
function NYQSetLastError(Reader: NYQHandle; Code: Integer): Integer;
  {$IFDEF NYQ_STDCALL}stdcall{$ELSE}cdecl{$ENDIF}; external NYQLibName;
function NYQGetVersion(Major, Minor: PInteger): Integer;
  {$IFDEF NYQ_STDCALL}stdcall{$ELSE}cdecl{$ENDIF}; external NYQLibName;

{ Card-event notification. Keep the callback alive (a global procedure is) until NYQUnRegisterISR. }
function NYQRegisterISR(Reader: NYQHandle; Callback: TCardEventCallback; Param: NYQParam): Integer;
  {$IFDEF NYQ_STDCALL}stdcall{$ELSE}cdecl{$ENDIF}; external NYQLibName;
procedure NYQUnRegisterISR(Reader: NYQHandle);
  {$IFDEF NYQ_STDCALL}stdcall{$ELSE}cdecl{$ENDIF}; external NYQLibName;

{ Frames. }
function NYQCalculateLRC(Data: PByte; Length: Integer): Byte;
  {$IFDEF NYQ_STDCALL}stdcall{$ELSE}cdecl{$ENDIF}; external NYQLibName;
function NYQCheckDataValidity(Data: PByte; Length: Integer): Integer;
  {$IFDEF NYQ_STDCALL}stdcall{$ELSE}cdecl{$ENDIF}; external NYQLibName;

{ Commands 0 to 27: Input and Output as the command needs them (nil where it takes or gives nothing;
  for code 17 Input is a PFirmwareRequest). }
function NYQControl(Reader: NYQHandle; CommandCode: Cardinal; Input, Output: Pointer): Integer;
  {$IFDEF NYQ_STDCALL}stdcall{$ELSE}cdecl{$ENDIF}; external NYQLibName;

{ The reader's 128-byte configuration word. }
function NYQGetconfigureWordRS232(Reader: NYQHandle; Word: PByte): Integer;
  {$IFDEF NYQ_STDCALL}stdcall{$ELSE}cdecl{$ENDIF}; external NYQLibName;
function NYQSetconfigureWordRS232(Reader: NYQHandle; Word: PByte): Integer;
  {$IFDEF NYQ_STDCALL}stdcall{$ELSE}cdecl{$ENDIF}; external NYQLibName;

{ PS/2 keyboard-line channel (Windows, with TVicHW32); it keeps no error code. For command 3 Input is
  a PFirmwareRequest. }
function NYQOpenPS2: NYQPS2Handle;
  {$IFDEF NYQ_STDCALL}stdcall{$ELSE}cdecl{$ENDIF}; external NYQLibName;
function NYQClosePS2(Channel: NYQPS2Handle): Integer;
  {$IFDEF NYQ_STDCALL}stdcall{$ELSE}cdecl{$ENDIF}; external NYQLibName;
function NYQControlPS2(Channel: NYQPS2Handle; Command: Cardinal; Input, Output: Pointer): Integer;
  {$IFDEF NYQ_STDCALL}stdcall{$ELSE}cdecl{$ENDIF}; external NYQLibName;

{ The name of an error code, as the C header spells it. }
function NYQErrorName(Code: Integer): string;

implementation

uses
  SysUtils;

function NYQErrorName(Code: Integer): string;
begin
  case Code of
    NYQ_OK: Result := 'NYQ_OK';
    NYQ_ERR_GENERAL: Result := 'NYQ_ERR_GENERAL';
    NYQ_ERR_PORT_SETUP: Result := 'NYQ_ERR_PORT_SETUP';
    NYQ_ERR_BAD_COMMAND: Result := 'NYQ_ERR_BAD_COMMAND';
    NYQ_ERR_BAD_PARAM: Result := 'NYQ_ERR_BAD_PARAM';
    NYQ_ERR_NOT_READY: Result := 'NYQ_ERR_NOT_READY';
    NYQ_ERR_NO_MEMORY: Result := 'NYQ_ERR_NO_MEMORY';
    NYQ_ERR_WRITE: Result := 'NYQ_ERR_WRITE';
    NYQ_ERR_READ: Result := 'NYQ_ERR_READ';
    NYQ_ERR_BAD_RESPONSE: Result := 'NYQ_ERR_BAD_RESPONSE';
    NYQ_ERR_REFUSED: Result := 'NYQ_ERR_REFUSED';
  else
    Result := 'code ' + IntToStr(Code);
  end;
end;

end.
