# Quor Tessaray Stage Control Pattern File
Version 5
Type Rect
NumRows 2
NumCols 3
RowSpc 1.5 mm
ColSpc 2 mm
SecNumRows 1
RectOriginLoc UpperRight
Order ColsSerp
Rotation 10 deg
OriginX 1 mm
OriginY 2 mm
Operation RunScript
ScriptFileName a.scr
Prompt Both
PauseBefore 1 seconds
FailAction Continue
StartCmd "echo a"
BeginMap
101
213
EndMap
