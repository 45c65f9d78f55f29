Type FreeRect
BeginCoords mm
0,0		Site A
1.5, 2.5
3 4 label
EndCoords
BeginMap
110
EndMap
