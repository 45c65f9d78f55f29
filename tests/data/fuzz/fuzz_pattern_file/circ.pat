Type Circ
NumCircles 2
NumRadials 4
Radius1 5 in
Radius2 10 in
Order Radial
LoadX 1 in
LoadT 90 deg
Begin Map
1111
0000
End Map
