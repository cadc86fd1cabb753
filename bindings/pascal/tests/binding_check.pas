// SPDX-License-Identifier: MIT
{ Checks the Pascal declarations against the library without a reader: the RS232 functions are found
  and called with their conventions (version, LRC, a refused port, nil handles, a cdecl callback
  type), compiled with Free Pascal in Delphi mode. }
program binding_check;

{$MODE DELPHI}

uses
  NYQLib;

var
  Failures: Integer = 0;

procedure Check(Condition: Boolean; const What: string);
begin
  if Condition then
    WriteLn('ok     ', What)
  else
  begin
    WriteLn('FAILED ', What);
    Inc(Failures);
  end;
end;

procedure OnCardEvent(Reader: NYQHandle; Event: Integer; Param: NYQParam); cdecl;
begin
end;

var
  Major, Minor, Count: Integer;
  Frame: array[0..4] of Byte = ($02, $05, $00, $00, $07);
  Buffer: array[0..3] of Byte;
begin
  Major := -1;
  Minor := -1;
  Check((NYQGetVersion(@Major, @Minor) = 1) and (Major = 0) and (Minor = 8), 'NYQGetVersion gives 0.8');
  Check(NYQGetVersion(@Major, nil) = 0, 'NYQGetVersion with a nil pointer gives 0');
  Check(NYQCalculateLRC(@Frame[0], 4) = $07, 'NYQCalculateLRC of 02 05 00 00 is 07');
  Check(NYQCheckDataValidity(@Frame[0], 5) = 1, 'NYQCheckDataValidity accepts a frame with its LRC');
  Check(NYQOpen('COM11', 9600, NYQ_PARITY_NONE, 1000) = nil, 'NYQOpen refuses COM11');
  Check(NYQGetLastError(nil) = NYQ_ERR_NOT_READY, 'NYQGetLastError of a nil handle is 5');
  Count := 7;
  Check((NYQRead(nil, @Buffer[0], 4, @Count) = 0) and (Count = 7), 'NYQRead of a nil handle is 0');
  Check(NYQControl(nil, 0, nil, @Buffer[0]) = 0, 'NYQControl of a nil handle is 0');
  Check(NYQRegisterISR(nil, OnCardEvent, 0) = 0, 'NYQRegisterISR of a nil handle is 0');
  Check(NYQErrorName(NYQ_ERR_BAD_RESPONSE) = 'NYQ_ERR_BAD_RESPONSE', 'NYQErrorName names code 9');
  if Failures = 0 then
    WriteLn('binding check passed')
  else
    WriteLn('binding check FAILED');
  Halt(Ord(Failures <> 0));
end.
