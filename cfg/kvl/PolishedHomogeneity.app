#AsciiFiler i3 
0 #AppVwCfg @0 @0 @0 @0 @2 l524296 l77333380 i0 i1 *0 *0 *0 *0 l2147450879 l2147450879 l2147450879 i0 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 *23"PolishedHomogeneity.app i1 @3 *16"KVLOrvanePHomApp i0 *0 *0 
4 #OrdCltn @4 i0 i2 
256 #OrdCltn @5 i0 i199 
4 #IdArray i4 $0 @6 @7 @0 @0 
256 #IdArray i256 $0 @8 @9 @10 @11 @12 @13 @14 @15 @16 @17 @18 @19 @20 @21 @22 @23 @24 @25 @26 @27 @28 @29 @30 @31 @32 @33 @34 @35 @36 @37 @38 @39 @40 @41 @42 @43 @44 @45 @46 @47 @48 @49 @50 @51 @52 @53 @54 @55 @56 @57 @58 @59 @60 @61 @62 @63 @64 @65 @66 @67 @68 @69 @70 @71 @72 @73 @74 @75 @76 @77 @78 @79 @80 @81 @82 @83 @84 @85 @86 @87 @88 @89 @90 @91 @92 @93 @94 @95 @96 @97 @98 @99 @100 @101 @102 @103 @104 @105 @106 @107 @108 @109 @110 @111 @112 @113 @114 @115 @116 @117 @118 @119 @120 @121 @122 @123 @124 @125 @126 @127 @128 @129 @130 @131 @132 @133 @134 @135 @136 @137 @138 @139 @140 @141 @142 @143 @144 @145 @146 @147 @148 @149 @150 @151 @152 @153 @154 @155 @156 @157 @158 @159 @160 @161 @162 @163 @164 @165 @166 @167 @168 @169 @170 @171 @172 @173 @174 @175 @176 @177 @178 @179 @180 @181 @182 @183 @184 @185 @186 @187 @188 @189 @190 @191 @192 @193 @194 @195 @196 @197 @198 @199 @200 @201 @202 @203 @204 @205 @206 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 
0 #ParamVwCfg @1 @0 @207 @1 @208 l655390 l11796760 i0 i1 *8"Controls *8"Controls *0 *0" l2147450879 l2147450879 l2147450879 i0 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 
0 #DataVwCfg @1 @0 @209 @1 @210 l13107230 l62914828 i0 i1 *9"Phase Map *9"Phase Map *0 *0" l2147450879 l2147450879 l2147450879 i0 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 
0 #MnuPC @0 @0 @211 @212 @213 i0 i0 i0 c2 
0 #SelPC @0 @0 @214 @215 @216 i0 i1 i1 c2 i-1 i1 i30 i0 
0 #SelPC @0 @0 @217 @218 @219 i0 i1 i0 c2 i17 i1 i16 i0 
0 #SelPC @0 @0 @220 @221 @222 i0 i0 i0 c2 i-1 i1 i4 i-1 
0 #NumPC @0 @0 @223 @224 @225 i0 i1 i0 c2 i0 @0 d100 d100 i0 d100 d100 i10 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @226 @227 @228 i0 i1 i0 c2 i1 i1 i2 i0 
0 #SelPC @0 @0 @229 @230 @231 i0 i1 i1 c2 i1 i0 i3 i0 
0 #SelPC @0 @0 @232 @233 @234 i0 i0 i0 c2 i-1 i1 i6 i-1 
0 #BoolPC @0 @0 @235 @236 @237 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @238 @239 @240 i0 i1 i0 c2 i0 i0 i0 
0 #NumPC @0 @0 @241 @242 @243 i0 i1 i0 c2 i0 @0 d0.5 d0.5 i0 d10 d0.125 i5 i3 i0 i1 i0 i0 
0 #NumPC @0 @0 @244 @245 @246 i0 i1 i1 c2 i15 @0 d6.328e-07 d6.328e-07 i0 d0.0001 d9.9999999999999995e-08 i10 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @247 @248 @249 i0 i1 i1 c2 i15 @0 d0 d0 i0 d9.9999999999999995e-07 d0 i10 i4 i0 i1 i0 i0 
0 #StrPC @0 @0 @250 @251 @252 i1 i1 i0 c0 *0" *0" i11 i11 
0 #StrPC @0 @0 @253 @254 @255 i1 i1 i0 c2 *0" *0" i11 i11 
0 #SelActPC @0 @0 @256 @257 @258 i0 i0 i1 c2 i-1 i1 i15 i-1 @0 *19"userToggleAlignView 
0 #SelActPC @0 @0 @259 @260 @261 i0 i0 i0 c2 i-1 i1 i14 i-1 @0 *0 
0 #MnuPC @0 @0 @262 @263 @264 i0 i0 i0 c2 
0 #SelPC @0 @0 @265 @266 @267 i0 i1 i0 c2 i0 i1 i5 i0 
0 #NumPC @0 @0 @268 @269 @270 i0 i1 i0 c2 i0 @0 d1 d1 i0 d6 d0.5 i5 i3 i0 i1 i0 i0 
0 #MnuPC @0 @0 @271 @272 @273 i0 i0 i0 c2 
0 #SelPC @0 @0 @274 @275 @276 i0 i1 i0 c2 i7 i1 i11 i0 
0 #NumPC @0 @0 @277 @278 @279 i0 i1 i0 c2 i0 @0 d0 d0 i0 d62 d0 i2 i0 i0 i1 i0 i0 
0 #BoolPC @0 @0 @280 @281 @282 i0 i1 i0 c2 i1 i1 i0 
0 #SelPC @0 @0 @283 @284 @285 i0 i1 i0 c2 i1 i0 i19 i0 
0 #BoolPC @0 @0 @286 @287 @288 i0 i1 i0 c2 i0 i0 i0 
0 #NumPC @0 @0 @289 @290 @291 i0 i1 i0 c0 i0 @0 d-1 d-1 i0 d15 d-1 i3 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @292 @293 @294 i0 i1 i0 c2 i0 @0 d50 d50 i0 d255 d0 i3 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @295 @296 @297 i0 i1 i0 c2 i0 @0 d80.392156862745097 d80.392156862745097 i0 d100 d0 i5 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @298 @299 @300 i0 i1 i0 c2 i0 @0 d0 d0 i0 d10 d0 i4 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @301 @302 @303 i0 i1 i0 c2 i0 @0 d0.20000000000000001 d0.20000000000000001 i0 d1 d0 i4 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @304 @305 @306 i0 i1 i0 c2 i0 @0 d4 d4 i0 d1.7976931348623157e+308 d0 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @307 @308 @309 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @310 @311 @312 i0 i1 i0 c2 i0 @0 d50 d50 i0 d255 d0 i3 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @313 @314 @315 i0 i1 i0 c2 i0 @0 d80.392156862745097 d80.392156862745097 i0 d100 d0 i5 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @316 @317 @318 i0 i1 i0 c2 i0 @0 d15 d15 i0 d100 d0.001 i6 i3 i0 i1 i0 i0 
0 #NumPC @0 @0 @319 @320 @321 i0 i1 i0 c2 i0 @0 d50 d50 i0 d999999 d0 i4 i0 i0 i1 i0 i0 
0 #BoolPC @0 @0 @322 @323 @324 i0 i1 i0 c2 i0 i0 i0 
0 #SelPC @0 @0 @325 @326 @327 i0 i1 i0 c2 i8 i1 i2 i0 
0 #BoolPC @0 @0 @328 @329 @330 i0 i1 i0 c0 i1 i1 i0 
0 #BoolPC @0 @0 @331 @332 @333 i0 i1 i0 c2 i1 i1 i0 
0 #SelPC @0 @0 @334 @335 @336 i0 i1 i0 c2 i1 i1 i8 i1 
0 #MnuPC @0 @0 @337 @338 @339 i0 i0 i0 c2 
0 #BoolPC @0 @0 @340 @341 @342 i0 i1 i0 c2 i0 i0 i0 
0 #NumPC @0 @0 @343 @344 @345 i0 i1 i0 c2 i0 @0 d80.392156862745097 d80.392156862745097 i0 d100 d0 i5 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @346 @347 @348 i0 i1 i0 c2 i0 @0 d0.40000000000000002 d0.40000000000000002 i0 d1 d0 i4 i2 i0 i1 i0 i0 
0 #MnuPC @0 @0 @349 @350 @351 i0 i0 i0 c2 
0 #SelPC @0 @0 @352 @353 @354 i0 i1 i0 c0 i0 i1 i10 i0 
0 #NumPC @0 @0 @355 @356 @357 i1 i1 i1 c2 i0 @0 d32 d32 i0 d3800 d0 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @358 @359 @360 i1 i1 i1 c2 i1101 @0 d11991698320 d11991698320 i0 d1.7976931348623157e+308 d0 i6 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @361 @362 @363 i0 i1 i0 c0 i0 @0 d60 d60 i0 d1.7976931348623157e+308 d0 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @364 @365 @366 i0 i1 i0 c0 i1101 @0 d20000000000 d20000000000 i0 d1.7976931348623157e+308 d0 i6 i2 i0 i1 i0 i0 
0 #SelPC @0 @0 @367 @368 @369 i0 i1 i0 c0 i3 i1 i1 i1 
0 #SelPC @0 @0 @370 @371 @372 i0 i1 i0 c0 i0 i1 i9 i0 
0 #BoolPC @0 @0 @373 @374 @375 i0 i1 i0 c0 i0 i0 i0 
0 #MnuPC @0 @0 @376 @377 @378 i0 i0 i0 c2 
0 #SelPC @0 @0 @379 @380 @381 i0 i1 i0 c2 i1 i1 i15 i0 
0 #NumPC @0 @0 @382 @383 @384 i1 i1 i1 c2 i15 @0 d0.003997232773333333 d0.003997232773333333 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i7 i2 i0 i1 i0 i0 
0 #MnuPC @0 @0 @385 @386 @387 i0 i0 i0 c2 
0 #NumPC @0 @0 @388 @389 @390 i0 i1 i0 c2 i15 @0 d0.050000000000000003 d0.050000000000000003 i0 d1.7976931348623157e+308 d0 i7 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @391 @392 @393 i0 i1 i0 c2 i0 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d100 d0 i6 i2 i1 i1 i0 i0 
0 #MnuPC @0 @0 @394 @395 @396 i0 i0 i0 c2 
0 #NumPC @0 @0 @397 @398 @399 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @400 @401 @402 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @403 @404 @405 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i0 i1 i1 i0 i0 
0 #SelPC @0 @0 @406 @407 @408 i0 i1 i0 c2 i1 i0 i3 i1 
0 #SelPC @0 @0 @409 @410 @411 i0 i1 i0 c2 i0 i0 i3 i0 
0 #NumPC @0 @0 @412 @413 @414 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @415 @416 @417 i0 i1 i0 c2 i0 i0 i7 i0 
0 #NumPC @0 @0 @418 @419 @420 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1024 d0 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @421 @422 @423 i0 i1 i0 c2 i0 @0 d100 d100 i0 d100 d1 i4 i0 i0 i1 i0 i0 
0 #BoolPC @0 @0 @424 @425 @426 i0 i1 i0 c2 i0 i0 i0 
0 #SelPC @0 @0 @427 @428 @429 i1 i1 i0 c2 i1 i1 i6 i1 
0 #SelPC @0 @0 @430 @431 @432 i0 i1 i0 c2 i0 i0 i14 i0 
0 #NumPC @0 @0 @433 @434 @435 i0 i1 i0 c2 i0 @0 d20 d20 i0 d10000000 d7 i7 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @436 @437 @438 i0 i1 i0 c2 i0 @0 d10000000 d10000000 i0 d10000000 d7 i7 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @439 @440 @441 i0 i1 i0 c2 i0 @0 d0 d0 i0 d100 d0 i3 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @442 @443 @444 i0 i1 i0 c2 i0 @0 d10 d10 i0 d100 d0 i3 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @445 @446 @447 i0 i1 i0 c2 i0 i0 i6 i0 
0 #SelPC @0 @0 @448 @449 @450 i0 i1 i0 c2 i0 i0 i8 i0 
0 #SelPC @0 @0 @451 @452 @453 i0 i1 i0 c2 i0 i0 i3 i0 
0 #SelPC @0 @0 @454 @455 @456 i0 i1 i0 c2 i1 i1 i14 i1 
0 #NumPC @0 @0 @457 @458 @459 i0 i1 i0 c2 i0 @0 d60 d60 i0 d100 d0 i3 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @460 @461 @462 i0 i1 i0 c2 i0 i1 i6 i0 
0 #SelPC @0 @0 @463 @464 @465 i0 i1 i0 c2 i0 i0 i4 i0 
0 #StrPC @0 @0 @466 @467 @468 i0 i1 i0 c2 *0" *0" i260 i32 
0 #BoolPC @0 @0 @469 @470 @471 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @472 @473 @474 i0 i1 i0 c0 i0 i0 i0 
0 #SurfPC @0 @0 @475 @476 @477 i0 i1 i0 c2 i0 i0 i17 i17 
0 #SelPC @0 @0 @478 @479 @480 i0 i1 i0 c2 i0 i0 i8 i0 
0 #BoolPC @0 @0 @481 @482 @483 i0 i1 i0 c0 i0 i0 i0 
0 #SelPC @0 @0 @484 @485 @486 i0 i1 i0 c0 i0 i1 i7 i0 
0 #SelPC @0 @0 @487 @488 @489 i0 i1 i0 c2 i0 i1 i6 i0 
0 #NumPC @0 @0 @490 @491 @492 i1 i1 i0 c2 i0 @0 d4 d4 i0 d1.7976931348623157e+308 d1 i5 i2 i0 i1 i0 i0 
0 #SelPC @0 @0 @493 @494 @495 i0 i1 i0 c0 i5 i1 i11 i2 
0 #MnuPC @0 @0 @496 @497 @498 i0 i0 i0 c2 
0 #BoolPC @0 @0 @499 @500 @501 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @502 @503 @504 i0 i1 i0 c2 *10"SysErr.dat *10"SysErr.dat i20 i20 
0 #StrPC @0 @0 @505 @506 @507 i0 i1 i0 c2 *2".\ *2".\ i256 i40 
0 #SelPC @0 @0 @508 @509 @510 i0 i1 i0 c2 i0 i1 i21 i0 
0 #StrPC @0 @0 @511 @512 @513 i0 i1 i0 c2 *11"SnapErr.txt *11"SnapErr.txt i20 i20 
0 #SelPC @0 @0 @514 @515 @516 i0 i1 i0 c2 i3 i1 i11 i2 
0 #MnuPC @0 @0 @517 @518 @519 i0 i0 i0 c2 
0 #BoolPC @0 @0 @520 @521 @522 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @523 @524 @525 i0 i1 i0 c2 *17"IntensDarkRef.dat *17"IntensDarkRef.dat i41 i20 
0 #FNamePC @0 @0 @526 @527 @528 i0 i1 i0 c2 *16"IntensSysErr.dat *16"IntensSysErr.dat i41 i20 
0 #StrPC @0 @0 @529 @530 @531 i0 i1 i0 c2 *2".\ *2".\ i80 i40 
0 #MnuPC @0 @0 @532 @533 @534 i0 i0 i0 c2 
0 #SelPC @0 @0 @535 @536 @537 i0 i1 i0 c2 i1 i1 i10 i1 
0 #BoolPC @0 @0 @538 @539 @540 i0 i1 i0 c2 i0 i0 i0 
0 #FName1PC @0 @0 @541 @542 @543 i0 i1 i0 c2 *13"MyData000.dat *13"MyData000.dat i20 i20 c0 c0 
0 #DirNamePC @0 @0 @544 @545 @546 i0 i1 i0 c2 *2".\ *2".\ i80 i40 
0 #SelPC @0 @0 @547 @548 @549 i0 i1 i0 c2 i2 i1 i11 i0 
0 #NumPC @0 @0 @550 @551 @552 i0 i1 i0 c2 i0 @0 d1 d1 i0 d1.7976931348623157e+308 d1 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @553 @554 @555 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i4 i0 i0 i1 i0 i0 
0 #TimePC @0 @0 @556 @557 @558 i0 i1 i0 c2 d0 d0 i0 
0 #TimePC @0 @0 @559 @560 @561 i0 i1 i0 c2 d0 d0 i0 
0 #FName1PC @0 @0 @562 @563 @564 i0 i1 i0 c2 *12"MyScript.scr *12"MyScript.scr i20 i20 c0 c0 
0 #MnuPC @0 @0 @565 @566 @567 i0 i0 i0 c2 
0 #NumPC @0 @0 @568 @569 @570 i0 i1 i1 c2 i0 @0 d20 d20 i0 d99 d-99 i4 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @571 @572 @573 i0 i1 i1 c2 i0 @0 d760 d760 i0 d99999 d0 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @574 @575 @576 i0 i1 i1 c2 i0 @0 d50 d50 i0 d100 d0 i3 i0 i0 i1 i0 i0 
0 #NdxAirPC @0 @0 @577 @578 @579 i1 i1 i1 c2 d1.000271295918177 @0 @0 @0 @0 
0 #MnuPC @0 @0 @580 @581 @582 i0 i0 i0 c2 
0 #BoolPC @0 @0 @583 @584 @585 i0 i1 i0 c2 i1 i1 i0 
0 #BoolPC @0 @0 @586 @587 @588 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @589 @590 @591 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @592 @593 @594 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @595 @596 @597 i0 i1 i0 c2 *11"MyMasks.mas *11"MyMasks.mas i20 i20 
0 #DirNamePC @0 @0 @598 @599 @600 i0 i1 i0 c2 *2".\ *2".\ i80 i40 
0 #MnuPC @0 @0 @601 @602 @603 i0 i0 i0 c2 
0 #BoolPC @0 @0 @604 @605 @606 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @607 @608 @609 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @610 @611 @612 i0 i1 i0 c2 *10"MyFids.fid *10"MyFids.fid i20 i20 
0 #DirNamePC @0 @0 @613 @614 @615 i0 i1 i0 c2 *2".\ *2".\ i80 i40 
0 #MnuPC @0 @0 @616 @617 @618 i0 i0 i0 c2 
0 #BoolPC @0 @0 @619 @620 @621 i0 i1 i0 c2 i1 i1 i0 
0 #BoolPC @0 @0 @622 @623 @624 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @625 @626 @627 i0 i1 i0 c2 *16"MyCalMarkers.clm *16"MyCalMarkers.clm i20 i20 
0 #DirNamePC @0 @0 @628 @629 @630 i0 i1 i0 c2 *2".\ *2".\ i80 i40 
0 #MnuPC @0 @0 @631 @632 @633 i0 i0 i0 c2 
0 #BoolPC @0 @0 @634 @635 @636 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @637 @638 @639 i0 i1 i0 c2 *12"MyScript.scr *12"MyScript.scr i20 i20 
0 #MnuPC @0 @0 @640 @641 @642 i0 i0 i0 c2 
0 #SelPC @0 @0 @643 @644 @645 i0 i1 i0 c2 i9001 i0 i8 i1 
0 #SelPC @0 @0 @646 @647 @648 i0 i1 i0 c2 i5000 i1 i7 i0 
0 #SelPC @0 @0 @649 @650 @651 i0 i1 i0 c2 i5100 i1 i10 i0 
0 #SelPC @0 @0 @652 @653 @654 i0 i1 i0 c2 i2001 i1 i3 i1 
0 #SelPC @0 @0 @655 @656 @657 i0 i1 i0 c2 i5202 i1 i3 i2 
0 #SelPC @0 @0 @658 @659 @660 i0 i1 i0 c2 i5006 i0 i3 i0 
0 #NumPC @0 @0 @661 @662 @663 i0 i1 i0 c2 i0 @0 d30 d30 i0 d1.7976931348623157e+308 d10 i10 i0 i0 i1 i0 i0 
0 #MnuPC @0 @0 @664 @665 @666 i0 i0 i0 c2 
0 #SelPC @0 @0 @667 @668 @669 i0 i1 i0 c2 i0 i0 i6 i0 
0 #MnuPC @0 @0 @670 @671 @672 i0 i0 i0 c2 
0 #NumPC @0 @0 @673 @674 @675 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i7 i3 i0 i1 i0 i0 
0 #NumPC @0 @0 @676 @677 @678 i0 i1 i0 c2 i15 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @679 @680 @681 i0 i1 i0 c2 i0 @0 d1 d1 i0 d1.7976931348623157e+308 d0 i8 i6 i0 i1 i0 i0 
0 #NumPC @0 @0 @682 @683 @684 i0 i1 i0 c2 i15 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @685 @686 @687 i0 i1 i0 c2 i15 @0 d0.0050000000000000001 d0.0050000000000000001 i0 d10 d0.0035000000000000001 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @688 @689 @690 i0 i1 i0 c2 i15 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #SerNumPC @0 @0 @691 @692 @693 i0 i0 i0 c2 *0 *0 i39 i39 c0 c0 
0 #StrPC @0 @0 @694 @695 @696 i0 i0 i0 c2 *0 *0 i39 i39 
0 #SerNumPC @0 @0 @697 @698 @699 i0 i0 i0 c2 *0 *0 i39 i39 c0 c0 
0 #NumPC @0 @0 @700 @701 @702 i0 i1 i0 c2 i0 @0 d0 d0 i0 d99999999 d0 i8 i0 i0 i1 i0 i0 
0 #StrPC @0 @0 @703 @704 @705 i0 i0 i0 c2 *0 *0 i15 i15 
0 #StrPC @0 @0 @706 @707 @708 i0 i0 i0 c2 *0 *0 i81 i81 
0 #SelPC @0 @0 @709 @710 @711 i0 i1 i0 c2 i0 i0 i3 i0 
0 #BoolPC @0 @0 @712 @713 @714 i0 i1 i0 c2 i0 i0 i0 
0 #StrPC @0 @0 @715 @716 @717 i0 i0 i0 c2 *0 *0 i27 i27 
0 #StrPC @0 @0 @718 @719 @720 i0 i0 i0 c0 *0 *0 i20 i20 
0 #BoolPC @0 @0 @721 @722 @723 i0 i1 i0 c0 i1 i1 i0 
0 #MnuPC @0 @0 @724 @725 @726 i0 i0 i0 c2 
0 #ParamCell @0 @0 @727 @728 @729 i0 i0 i0 c2 
0 #MnuPC @0 @0 @730 @731 @732 i0 i0 i0 c2 
0 #SelPC @0 @0 @733 @734 @735 i0 i1 i0 c2 i2 i1 i7 i0 
0 #SelPC @0 @0 @736 @737 @738 i0 i1 i0 c2 i2 i0 i7 i0 
0 #SelPC @0 @0 @739 @740 @741 i0 i1 i0 c2 i3 i1 i7 i2 
0 #SelPC @0 @0 @742 @743 @744 i0 i1 i0 c2 i4 i0 i6 i0 
0 #SelPC @0 @0 @745 @746 @747 i0 i1 i0 c2 i3 i1 i7 i4 
0 #SelPC @0 @0 @748 @749 @750 i0 i1 i0 c2 i2 i0 i7 i0 
0 #NumPC @0 @0 @751 @752 @753 i0 i1 i1 c2 i15 @0 d6.328e-07 d6.328e-07 i0 d0.0001 d9.9999999999999995e-08 i10 i2 i0 i1 i0 i0 
0 #MousePC @0 @0 @754 @755 @756 i0 i0 i0 c0 
0 #NumPC @0 @0 @757 @758 @759 i0 i1 i0 c2 i0 @0 d1 d1 i0 d100 d0 i3 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @760 @761 @762 i0 i1 i0 c2 i0 @0 d2 d2 i0 d50 d1 i3 i0 i0 i1 i0 i0 
0 #MnuPC @0 @0 @763 @764 @765 i0 i0 i0 c2 
0 #SelPC @0 @0 @766 @767 @768 i1 i1 i1 c2 i-1 i1 i12 i0 
0 #NumPC @0 @0 @769 @770 @771 i0 i1 i0 c2 i0 @0 d1 d1 i0 d9999 d1 i4 i0 i1 i1 i0 i0 
0 #SelPC @0 @0 @772 @773 @774 i0 i1 i0 c2 i0 i0 i4 i0 
0 #MnuPC @0 @0 @775 @776 @777 i0 i0 i0 c2 
0 #ParamCell @0 @0 @778 @779 @780 i0 i0 i0 c2 
0 #MnuPC @0 @0 @781 @782 @783 i0 i0 i0 c2 
0 #BoolPC @0 @0 @784 @785 @786 i0 i1 i0 c2 i0 i0 i0 
0 #SelPC @0 @0 @787 @788 @789 i0 i1 i0 c0 i0 i0 i10 i0 
0 #FNamePC @0 @0 @790 @791 @792 i0 i1 i0 c2 *12"MyScript.scr *12"MyScript.scr i20 i20 
0 #BoolPC @0 @0 @793 @794 @795 i0 i1 i0 c2 i0 i0 i0 
0 #SelPC @0 @0 @796 @797 @798 i0 i1 i0 c0 i5 i1 i11 i2 
0 #BoolPC @0 @0 @799 @800 @801 i0 i1 i0 c0 i1 i1 i0 
0 #SelPC @0 @0 @802 @803 @804 i0 i1 i0 c2 i0 i1 i7 i0 
0 #NumPC @0 @0 @805 @806 @807 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i0 i0 i1 i0 i0 
0 #CharString i3 *3"APP 
8 #OrdCltn @808 i0 i7 
0 #CharString i9 *9"APP/D_MAT 
4 #OrdCltn @809 i0 i4 
0 #CharString i14 *14"Interferometer 
0 #CharString i6 *6"P_INTF 
0 #CharString i10 *10"APP/P_INTF 
0 #CharString i11 *11"Instrument: 
0 #CharString i12 *12"P_INSTRUMENT 
0 #CharString i23 *23"APP/P_INTF/P_INSTRUMENT 
0 #CharString i12 *12"Camera Mode: 
0 #CharString i13 *13"P_CAMERA_MODE 
0 #CharString i24 *24"APP/P_INTF/P_CAMERA_MODE 
0 #CharString i14 *14"Shutter Speed: 
0 #CharString i15 *15"P_SHUTTER_SPEED 
0 #CharString i26 *26"APP/P_INTF/P_SHUTTER_SPEED 
0 #CharString i15 *15"Manual Shutter: 
0 #CharString i16 *16"P_MANUAL_SHUTTER 
0 #CharString i27 *27"APP/P_INTF/P_MANUAL_SHUTTER 
0 #CharString i12 *12"Camera Gain: 
0 #CharString i13 *13"P_CAMERA_GAIN 
0 #CharString i24 *24"APP/P_INTF/P_CAMERA_GAIN 
0 #CharString i11 *11"Focus Lock: 
0 #CharString i12 *12"P_FOCUS_LOCK 
0 #CharString i23 *23"APP/P_INTF/P_FOCUS_LOCK 
0 #CharString i11 *11"Image Zoom: 
0 #CharString i12 *12"P_IMAGE_ZOOM 
0 #CharString i23 *23"APP/P_INTF/P_IMAGE_ZOOM 
0 #CharString i11 *11"Turret LLC: 
0 #CharString i12 *12"P_TURRET_LLC 
0 #CharString i23 *23"APP/P_INTF/P_TURRET_LLC 
0 #CharString i9 *9"Zoom LLC: 
0 #CharString i10 *10"P_ZOOM_LLC 
0 #CharString i21 *21"APP/P_INTF/P_ZOOM_LLC 
0 #CharString i18 *18"Intf Scale Factor: 
0 #CharString i9 *9"P_INTF_SF 
0 #CharString i20 *20"APP/P_INTF/P_INTF_SF 
0 #CharString i14 *14"Wavelength-In: 
0 #CharString i9 *9"P_WAVE_IN 
0 #CharString i20 *20"APP/P_INTF/P_WAVE_IN 
0 #CharString i13 *13"Bandwidth-In: 
0 #CharString i9 *9"P_BAND_IN 
0 #CharString i20 *20"APP/P_INTF/P_BAND_IN 
0 #CharString i10 *10"Objective: 
0 #CharString i11 *11"P_OBJECTIVE 
0 #CharString i22 *22"APP/P_INTF/P_OBJECTIVE 
0 #CharString i9 *9"Aperture: 
0 #CharString i10 *10"P_APERTURE 
0 #CharString i21 *21"APP/P_INTF/P_APERTURE 
0 #CharString i15 *15"Align/View Mode 
0 #CharString i19 *19"P_ALIGN_VIEW_TOGGLE 
0 #CharString i30 *30"APP/P_INTF/P_ALIGN_VIEW_TOGGLE 
0 #CharString i14 *14"Ring/Spot Mode 
0 #CharString i18 *18"P_RING_SPOT_TOGGLE 
0 #CharString i29 *29"APP/P_INTF/P_RING_SPOT_TOGGLE 
0 #CharString i16 *16"RQI Encoded Zoom 
0 #CharString i14 *14"P_RQI_ENC_ZOOM 
0 #CharString i25 *25"APP/P_INTF/P_RQI_ENC_ZOOM 
0 #CharString i25 *25"RQI Encoded Zoom Std Mag: 
0 #CharString i22 *22"P_RQI_ENC_ZOOM_STD_MAG 
0 #CharString i48 *48"APP/P_INTF/P_RQI_ENC_ZOOM/P_RQI_ENC_ZOOM_STD_MAG 
0 #CharString i25 *25"RQI Encoded Zoom Var Mag: 
0 #CharString i22 *22"P_RQI_ENC_ZOOM_VAR_MAG 
0 #CharString i48 *48"APP/P_INTF/P_RQI_ENC_ZOOM/P_RQI_ENC_ZOOM_VAR_MAG 
0 #CharString i11 *11"Acquisition 
0 #CharString i9 *9"P_CAPTURE 
0 #CharString i13 *13"APP/P_CAPTURE 
0 #CharString i17 *17"Acquisition Mode: 
0 #CharString i18 *18"P_ACQUISITION_MODE 
0 #CharString i32 *32"APP/P_CAPTURE/P_ACQUISITION_MODE 
0 #CharString i12 *12"Intens Avgs: 
0 #CharString i16 *16"P_INTENS_AVG_CNT 
0 #CharString i30 *30"APP/P_CAPTURE/P_INTENS_AVG_CNT 
0 #CharString i4 *4"AGC: 
0 #CharString i5 *5"P_AGC 
0 #CharString i19 *19"APP/P_CAPTURE/P_AGC 
0 #CharString i9 *9"AGC Mode: 
0 #CharString i10 *10"P_AGC_MODE 
0 #CharString i24 *24"APP/P_CAPTURE/P_AGC_MODE 
0 #CharString i17 *17"Hardware Acquire: 
0 #CharString i18 *18"P_HARDWARE_ACQUIRE 
0 #CharString i32 *32"APP/P_CAPTURE/P_HARDWARE_ACQUIRE 
0 #CharString i13 *13"Camera Integ: 
0 #CharString i14 *14"P_CAMERA_INTEG 
0 #CharString i28 *28"APP/P_CAPTURE/P_CAMERA_INTEG 
0 #CharString i12 *12"Light Level: 
0 #CharString i13 *13"P_LIGHT_LEVEL 
0 #CharString i27 *27"APP/P_CAPTURE/P_LIGHT_LEVEL 
0 #CharString i16 *16"Light Level Pct: 
0 #CharString i17 *17"P_LIGHT_LEVEL_PCT 
0 #CharString i31 *31"APP/P_CAPTURE/P_LIGHT_LEVEL_PCT 
0 #CharString i10 *10"LLC Delay: 
0 #CharString i11 *11"P_LLC_DELAY 
0 #CharString i25 *25"APP/P_CAPTURE/P_LLC_DELAY 
0 #CharString i13 *13"Target Range: 
0 #CharString i12 *12"P_TARG_RANGE 
0 #CharString i26 *26"APP/P_CAPTURE/P_TARG_RANGE 
0 #CharString i12 *12"Max Sat Pts: 
0 #CharString i13 *13"P_MAX_SAT_PTS 
0 #CharString i27 *27"APP/P_CAPTURE/P_MAX_SAT_PTS 
0 #CharString i18 *18"Ignore Bright Pts: 
0 #CharString i19 *19"P_IGNORE_BRIGHT_PTS 
0 #CharString i33 *33"APP/P_CAPTURE/P_IGNORE_BRIGHT_PTS 
0 #CharString i20 *20"Dynamic Light Level: 
0 #CharString i17 *17"P_DYN_LIGHT_LEVEL 
0 #CharString i31 *31"APP/P_CAPTURE/P_DYN_LIGHT_LEVEL 
0 #CharString i24 *24"Dynamic Light Level Pct: 
0 #CharString i21 *21"P_DYN_LIGHT_LEVEL_PCT 
0 #CharString i35 *35"APP/P_CAPTURE/P_DYN_LIGHT_LEVEL_PCT 
0 #CharString i12 *12"Min Mod (%): 
0 #CharString i13 *13"P_MIN_MOD_PCT 
0 #CharString i27 *27"APP/P_CAPTURE/P_MIN_MOD_PCT 
0 #CharString i12 *12"Min Mod Pts: 
0 #CharString i13 *13"P_MIN_MOD_CNT 
0 #CharString i27 *27"APP/P_CAPTURE/P_MIN_MOD_CNT 
0 #CharString i15 *15"Remove Fringes: 
0 #CharString i16 *16"P_REMOVE_FRINGES 
0 #CharString i30 *30"APP/P_CAPTURE/P_REMOVE_FRINGES 
0 #CharString i21 *21"Remove Fringes Count: 
0 #CharString i22 *22"P_REMOVE_FRINGES_COUNT 
0 #CharString i36 *36"APP/P_CAPTURE/P_REMOVE_FRINGES_COUNT 
0 #CharString i15 *15"Auto Data Fill: 
0 #CharString i16 *16"P_AUTO_DATA_FILL 
0 #CharString i30 *30"APP/P_CAPTURE/P_AUTO_DATA_FILL 
0 #CharString i22 *22"Check Diff Disk Speed: 
0 #CharString i23 *23"P_CHECK_DIFF_DISK_SPEED 
0 #CharString i37 *37"APP/P_CAPTURE/P_CHECK_DIFF_DISK_SPEED 
0 #CharString i13 *13"Min Mod Mode: 
0 #CharString i14 *14"P_MIN_MOD_MODE 
0 #CharString i28 *28"APP/P_CAPTURE/P_MIN_MOD_MODE 
0 #CharString i15 *15"2S Cav Len Scan 
0 #CharString i11 *11"P_FTPSI_CLS 
0 #CharString i25 *25"APP/P_CAPTURE/P_FTPSI_CLS 
0 #CharString i19 *19"2S Cav Length Scan: 
0 #CharString i16 *16"P_CAL_SCAN_CHIRP 
0 #CharString i42 *42"APP/P_CAPTURE/P_FTPSI_CLS/P_CAL_SCAN_CHIRP 
0 #CharString i23 *23"2S CLS Light Level Pct: 
0 #CharString i21 *21"P_CLS_LIGHT_LEVEL_PCT 
0 #CharString i47 *47"APP/P_CAPTURE/P_FTPSI_CLS/P_CLS_LIGHT_LEVEL_PCT 
0 #CharString i20 *20"2S CLS Target Range: 
0 #CharString i16 *16"P_CLS_TARG_RANGE 
0 #CharString i42 *42"APP/P_CAPTURE/P_FTPSI_CLS/P_CLS_TARG_RANGE 
0 #CharString i13 *13"Ramp Settings 
0 #CharString i21 *21"P_FTPSI_RAMP_SETTINGS 
0 #CharString i35 *35"APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS 
0 #CharString i13 *13"Scan Control: 
0 #CharString i20 *20"P_FTPSI_SCAN_CONTROL 
0 #CharString i56 *56"APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_FTPSI_SCAN_CONTROL 
0 #CharString i12 *12"Num Buckets: 
0 #CharString i20 *20"P_WM_ACQ_NUM_BUCKETS 
0 #CharString i56 *56"APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_ACQ_NUM_BUCKETS 
0 #CharString i11 *11"Tune Range: 
0 #CharString i19 *19"P_WM_ACQ_TUNE_RANGE 
0 #CharString i55 *55"APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_ACQ_TUNE_RANGE 
0 #CharString i19 *19"Custom Num Buckets: 
0 #CharString i24 *24"P_WM_USER_ACQ_NUM_FRAMES 
0 #CharString i60 *60"APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_USER_ACQ_NUM_FRAMES 
0 #CharString i18 *18"Custom Tune Range: 
0 #CharString i24 *24"P_WM_USER_ACQ_TUNE_RANGE 
0 #CharString i60 *60"APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_USER_ACQ_TUNE_RANGE 
0 #CharString i20 *20"Cal Marker Win Size: 
0 #CharString i27 *27"P_FTPSI_CAL_MARKER_WIN_SIZE 
0 #CharString i41 *41"APP/P_CAPTURE/P_FTPSI_CAL_MARKER_WIN_SIZE 
0 #CharString i14 *14"Monitor Phase: 
0 #CharString i15 *15"P_MONITOR_PHASE 
0 #CharString i29 *29"APP/P_CAPTURE/P_MONITOR_PHASE 
0 #CharString i18 *18"Intens Correction: 
0 #CharString i19 *19"P_INTENS_CORRECTION 
0 #CharString i33 *33"APP/P_CAPTURE/P_INTENS_CORRECTION 
0 #CharString i15 *15"Cavity Geometry 
0 #CharString i17 *17"P_CAVITY_GEOMETRY 
0 #CharString i21 *21"APP/P_CAVITY_GEOMETRY 
0 #CharString i12 *12"Cavity Type: 
0 #CharString i19 *19"P_CAVITY_SETUP_TYPE 
0 #CharString i41 *41"APP/P_CAVITY_GEOMETRY/P_CAVITY_SETUP_TYPE 
0 #CharString i5 *5"DMIN: 
0 #CharString i15 *15"P_GEOM_DIST_MIN 
0 #CharString i37 *37"APP/P_CAVITY_GEOMETRY/P_GEOM_DIST_MIN 
0 #CharString i11 *11"Two Surface 
0 #CharString i13 *13"P_TWO_SURFACE 
0 #CharString i35 *35"APP/P_CAVITY_GEOMETRY/P_TWO_SURFACE 
0 #CharString i14 *14"2S Cav Length: 
0 #CharString i20 *20"P_FTPSI_INTF_CAV_LEN 
0 #CharString i56 *56"APP/P_CAVITY_GEOMETRY/P_TWO_SURFACE/P_FTPSI_INTF_CAV_LEN 
0 #CharString i31 *31"2S Cavity Length Tolerance (%): 
0 #CharString i23 *23"P_FTPSI_CAV_LEN_TOL_PCT 
0 #CharString i59 *59"APP/P_CAVITY_GEOMETRY/P_TWO_SURFACE/P_FTPSI_CAV_LEN_TOL_PCT 
0 #CharString i16 *16"Phase Processing 
0 #CharString i7 *7"P_PHASE 
0 #CharString i11 *11"APP/P_PHASE 
0 #CharString i19 *19"Snapfringe DC Mask: 
0 #CharString i18 *18"P_EFI_SIGMA_CENTER 
0 #CharString i30 *30"APP/P_PHASE/P_EFI_SIGMA_CENTER 
0 #CharString i22 *22"Snapfringe Alias Mask: 
0 #CharString i17 *17"P_EFI_SIGMA_ALIAS 
0 #CharString i29 *29"APP/P_PHASE/P_EFI_SIGMA_ALIAS 
0 #CharString i18 *18"Snapfringe Filter: 
0 #CharString i21 *21"P_EFI_SIGMA_MAIN_PEAK 
0 #CharString i33 *33"APP/P_PHASE/P_EFI_SIGMA_MAIN_PEAK 
0 #CharString i24 *24"Snapfringe Intens Norm:  
0 #CharString i17 *17"P_EFI_INTENS_NORM 
0 #CharString i29 *29"APP/P_PHASE/P_EFI_INTENS_NORM 
0 #CharString i23 *23"Snapfringe Run OnLoad:  
0 #CharString i16 *16"P_EFI_RUN_ONLOAD 
0 #CharString i28 *28"APP/P_PHASE/P_EFI_RUN_ONLOAD 
0 #CharString i5 *5"Trim: 
0 #CharString i10 *10"P_TRIM_CNT 
0 #CharString i22 *22"APP/P_PHASE/P_TRIM_CNT 
0 #CharString i10 *10"Trim Mode: 
0 #CharString i11 *11"P_TRIM_MODE 
0 #CharString i23 *23"APP/P_PHASE/P_TRIM_MODE 
0 #CharString i11 *11"Phase Avgs: 
0 #CharString i15 *15"P_PHASE_AVG_CNT 
0 #CharString i27 *27"APP/P_PHASE/P_PHASE_AVG_CNT 
0 #CharString i20 *20"Phase Avg Min N Pct: 
0 #CharString i21 *21"P_PHASE_AVG_MIN_N_PCT 
0 #CharString i33 *33"APP/P_PHASE/P_PHASE_AVG_MIN_N_PCT 
0 #CharString i16 *16"Phase Avg Pause: 
0 #CharString i17 *17"P_PHASE_AVG_PAUSE 
0 #CharString i29 *29"APP/P_PHASE/P_PHASE_AVG_PAUSE 
0 #CharString i14 *14"Std Phase Res: 
0 #CharString i11 *11"P_PHASE_RES 
0 #CharString i23 *23"APP/P_PHASE/P_PHASE_RES 
0 #CharString i18 *18"Connect Algorithm: 
0 #CharString i13 *13"P_CONNECT_ALG 
0 #CharString i25 *25"APP/P_PHASE/P_CONNECT_ALG 
0 #CharString i14 *14"Min Area Size: 
0 #CharString i15 *15"P_MIN_AREA_SIZE 
0 #CharString i27 *27"APP/P_PHASE/P_MIN_AREA_SIZE 
0 #CharString i14 *14"Max Area Size: 
0 #CharString i15 *15"P_MAX_AREA_SIZE 
0 #CharString i27 *27"APP/P_PHASE/P_MAX_AREA_SIZE 
0 #CharString i19 *19"Pre-Connect Filter: 
0 #CharString i20 *20"P_PRE_CONNECT_FILTER 
0 #CharString i32 *32"APP/P_PHASE/P_PRE_CONNECT_FILTER 
0 #CharString i24 *24"Connect Noise Threshold: 
0 #CharString i22 *22"P_CONNECT_NOISE_THRESH 
0 #CharString i34 *34"APP/P_PHASE/P_CONNECT_NOISE_THRESH 
0 #CharString i16 *16"Connection Type: 
0 #CharString i14 *14"P_CONNECT_TYPE 
0 #CharString i26 *26"APP/P_PHASE/P_CONNECT_TYPE 
0 #CharString i17 *17"Connection Order: 
0 #CharString i15 *15"P_CONNECT_ORDER 
0 #CharString i27 *27"APP/P_PHASE/P_CONNECT_ORDER 
0 #CharString i15 *15"Connect Spider: 
0 #CharString i16 *16"P_CONNECT_SPIDER 
0 #CharString i28 *28"APP/P_PHASE/P_CONNECT_SPIDER 
0 #CharString i14 *14"Discon Action: 
0 #CharString i15 *15"P_DISCON_ACTION 
0 #CharString i27 *27"APP/P_PHASE/P_DISCON_ACTION 
0 #CharString i14 *14"Discon Filter: 
0 #CharString i15 *15"P_DISCON_FILTER 
0 #CharString i27 *27"APP/P_PHASE/P_DISCON_FILTER 
0 #CharString i21 *21"Vibration Correction: 
0 #CharString i22 *22"P_VIBRATION_CORRECTION 
0 #CharString i34 *34"APP/P_PHASE/P_VIBRATION_CORRECTION 
0 #CharString i31 *31"Vibration Correction Avg Error: 
0 #CharString i32 *32"P_VIBRATION_CORRECTION_AVG_ERROR 
0 #CharString i44 *44"APP/P_PHASE/P_VIBRATION_CORRECTION_AVG_ERROR 
0 #CharString i19 *19"Illumination File:  
0 #CharString i19 *19"P_ILLUMINATION_FILE 
0 #CharString i31 *31"APP/P_PHASE/P_ILLUMINATION_FILE 
0 #CharString i30 *30"Generate Illumination Profile: 
0 #CharString i29 *29"P_VIBRATION_GEN_ILLUM_PROFILE 
0 #CharString i41 *41"APP/P_PHASE/P_VIBRATION_GEN_ILLUM_PROFILE 
0 #CharString i17 *17"Remove Tilt Bias: 
0 #CharString i18 *18"P_REMOVE_TILT_BIAS 
0 #CharString i30 *30"APP/P_PHASE/P_REMOVE_TILT_BIAS 
0 #CharString i7 *7"Remove: 
0 #CharString i15 *15"P_REM_SURF_TYPE 
0 #CharString i27 *27"APP/P_PHASE/P_REM_SURF_TYPE 
0 #CharString i10 *10"Data Sign: 
0 #CharString i11 *11"P_DATA_SIGN 
0 #CharString i23 *23"APP/P_PHASE/P_DATA_SIGN 
0 #CharString i21 *21"Phase Mod Correction: 
0 #CharString i22 *22"P_PHASE_MOD_CORRECTION 
0 #CharString i34 *34"APP/P_PHASE/P_PHASE_MOD_CORRECTION 
0 #CharString i20 *20"2S Fringe Increment: 
0 #CharString i24 *24"P_FRINGE_SHIFT_INCREMENT 
0 #CharString i36 *36"APP/P_PHASE/P_FRINGE_SHIFT_INCREMENT 
0 #CharString i10 *10"Phase Res: 
0 #CharString i17 *17"P_FTPSI_PHASE_RES 
0 #CharString i29 *29"APP/P_PHASE/P_FTPSI_PHASE_RES 
0 #CharString i11 *11"Res Factor: 
0 #CharString i18 *18"P_FTPSI_RES_FACTOR 
0 #CharString i30 *30"APP/P_PHASE/P_FTPSI_RES_FACTOR 
0 #CharString i12 *12"Window Type: 
0 #CharString i16 *16"P_FTPSI_WIN_TYPE 
0 #CharString i28 *28"APP/P_PHASE/P_FTPSI_WIN_TYPE 
0 #CharString i12 *12"System Error 
0 #CharString i9 *9"P_SYS_ERR 
0 #CharString i13 *13"APP/P_SYS_ERR 
0 #CharString i17 *17"Subtract Sys Err: 
0 #CharString i13 *13"P_SUB_SYS_ERR 
0 #CharString i27 *27"APP/P_SYS_ERR/P_SUB_SYS_ERR 
0 #CharString i13 *13"Sys Err File: 
0 #CharString i14 *14"P_SYS_ERR_FILE 
0 #CharString i28 *28"APP/P_SYS_ERR/P_SYS_ERR_FILE 
0 #CharString i12 *12"Sys Err Dir: 
0 #CharString i13 *13"P_SYS_ERR_DIR 
0 #CharString i27 *27"APP/P_SYS_ERR/P_SYS_ERR_DIR 
0 #CharString i20 *20"Snapfringe Subtract: 
0 #CharString i17 *17"P_SNAP_FRINGE_SUB 
0 #CharString i31 *31"APP/P_SYS_ERR/P_SNAP_FRINGE_SUB 
0 #CharString i22 *22"Snapfringe Error File: 
0 #CharString i15 *15"P_SNAP_ERR_FILE 
0 #CharString i29 *29"APP/P_SYS_ERR/P_SNAP_ERR_FILE 
0 #CharString i25 *25"Snapfringe Trans. Sphere: 
0 #CharString i26 *26"P_SNAP_FRINGE_TRANS_SPHERE 
0 #CharString i40 *40"APP/P_SYS_ERR/P_SNAP_FRINGE_TRANS_SPHERE 
0 #CharString i26 *26"Intensity Field Flattening 
0 #CharString i5 *5"P_CFR 
0 #CharString i9 *9"APP/P_CFR 
0 #CharString i27 *27"Intensity Field Flattening: 
0 #CharString i19 *19"P_INTENS_FIELD_FLAT 
0 #CharString i29 *29"APP/P_CFR/P_INTENS_FIELD_FLAT 
0 #CharString i26 *26"Field Flattening IDR File: 
0 #CharString i22 *22"P_INTENS_DARK_REF_FILE 
0 #CharString i32 *32"APP/P_CFR/P_INTENS_DARK_REF_FILE 
0 #CharString i26 *26"Field Flattening ISE File: 
0 #CharString i21 *21"P_INTENS_SYS_ERR_FILE 
0 #CharString i31 *31"APP/P_CFR/P_INTENS_SYS_ERR_FILE 
0 #CharString i21 *21"Field Flattening Dir: 
0 #CharString i23 *23"P_INTENS_FIELD_FLAT_DIR 
0 #CharString i33 *33"APP/P_CFR/P_INTENS_FIELD_FLAT_DIR 
0 #CharString i13 *13"Auto Sequence 
0 #CharString i10 *10"P_AUTO_SEQ 
0 #CharString i14 *14"APP/P_AUTO_SEQ 
0 #CharString i19 *19"Auto Seq Operation: 
0 #CharString i13 *13"P_AUTO_SEQ_OP 
0 #CharString i28 *28"APP/P_AUTO_SEQ/P_AUTO_SEQ_OP 
0 #CharString i15 *15"Auto Save Data: 
0 #CharString i16 *16"P_AUTO_SAVE_DATA 
0 #CharString i31 *31"APP/P_AUTO_SEQ/P_AUTO_SAVE_DATA 
0 #CharString i20 *20"Auto Save Data File: 
0 #CharString i21 *21"P_AUTO_SAVE_DATA_FILE 
0 #CharString i36 *36"APP/P_AUTO_SEQ/P_AUTO_SAVE_DATA_FILE 
0 #CharString i19 *19"Auto Save Data Dir: 
0 #CharString i20 *20"P_AUTO_SAVE_DATA_DIR 
0 #CharString i35 *35"APP/P_AUTO_SEQ/P_AUTO_SAVE_DATA_DIR 
0 #CharString i20 *20"Auto Save Data Type: 
0 #CharString i21 *21"P_AUTO_SAVE_DATA_TYPE 
0 #CharString i36 *36"APP/P_AUTO_SEQ/P_AUTO_SAVE_DATA_TYPE 
0 #CharString i25 *25"Auto Save Data Sag Width: 
0 #CharString i26 *26"P_AUTO_SAVE_DATA_SAG_WIDTH 
0 #CharString i41 *41"APP/P_AUTO_SEQ/P_AUTO_SAVE_DATA_SAG_WIDTH 
0 #CharString i19 *19"Auto Seq Max Count: 
0 #CharString i20 *20"P_AUTO_SEQ_MAX_COUNT 
0 #CharString i35 *35"APP/P_AUTO_SEQ/P_AUTO_SEQ_MAX_COUNT 
0 #CharString i15 *15"Auto Seq Delay: 
0 #CharString i16 *16"P_AUTO_SEQ_DELAY 
0 #CharString i31 *31"APP/P_AUTO_SEQ/P_AUTO_SEQ_DELAY 
0 #CharString i18 *18"Auto Seq Interval: 
0 #CharString i19 *19"P_AUTO_SEQ_INTERVAL 
0 #CharString i34 *34"APP/P_AUTO_SEQ/P_AUTO_SEQ_INTERVAL 
0 #CharString i21 *21"Auto Seq Script File: 
0 #CharString i22 *22"P_AUTO_SEQ_SCRIPT_FILE 
0 #CharString i37 *37"APP/P_AUTO_SEQ/P_AUTO_SEQ_SCRIPT_FILE 
0 #CharString i13 *13"Environmental 
0 #CharString i15 *15"P_ENVIRONMENTAL 
0 #CharString i19 *19"APP/P_ENVIRONMENTAL 
0 #CharString i16 *16"Temperature (C): 
0 #CharString i13 *13"P_TEMPERATURE 
0 #CharString i33 *33"APP/P_ENVIRONMENTAL/P_TEMPERATURE 
0 #CharString i16 *16"Pressure (Torr): 
0 #CharString i10 *10"P_PRESSURE 
0 #CharString i30 *30"APP/P_ENVIRONMENTAL/P_PRESSURE 
0 #CharString i22 *22"Relative Humidity (%): 
0 #CharString i10 *10"P_HUMIDITY 
0 #CharString i30 *30"APP/P_ENVIRONMENTAL/P_HUMIDITY 
0 #CharString i29 *29"Index of Air (nom 1.0002713): 
0 #CharString i11 *11"P_INDEX_AIR 
0 #CharString i31 *31"APP/P_ENVIRONMENTAL/P_INDEX_AIR 
0 #CharString i5 *5"Masks 
0 #CharString i7 *7"P_MASKS 
0 #CharString i11 *11"APP/P_MASKS 
0 #CharString i11 *11"Show Masks: 
0 #CharString i12 *12"P_SHOW_MASKS 
0 #CharString i24 *24"APP/P_MASKS/P_SHOW_MASKS 
0 #CharString i16 *16"Auto Load Masks: 
0 #CharString i17 *17"P_AUTO_LOAD_MASKS 
0 #CharString i29 *29"APP/P_MASKS/P_AUTO_LOAD_MASKS 
0 #CharString i27 *27"Auto Load Masks On Acquire: 
0 #CharString i28 *28"P_AUTO_LOAD_MASKS_ON_ACQUIRE 
0 #CharString i40 *40"APP/P_MASKS/P_AUTO_LOAD_MASKS_ON_ACQUIRE 
0 #CharString i25 *25"Load Masks With Settings: 
0 #CharString i26 *26"P_LOAD_MASKS_WITH_SETTINGS 
0 #CharString i38 *38"APP/P_MASKS/P_LOAD_MASKS_WITH_SETTINGS 
0 #CharString i11 *11"Masks File: 
0 #CharString i12 *12"P_MASKS_FILE 
0 #CharString i24 *24"APP/P_MASKS/P_MASKS_FILE 
0 #CharString i10 *10"Masks Dir: 
0 #CharString i11 *11"P_MASKS_DIR 
0 #CharString i23 *23"APP/P_MASKS/P_MASKS_DIR 
0 #CharString i9 *9"Fiducials 
0 #CharString i11 *11"P_FIDUCIALS 
0 #CharString i15 *15"APP/P_FIDUCIALS 
0 #CharString i20 *20"Auto Load Fiducials: 
0 #CharString i21 *21"P_AUTO_LOAD_FIDUCIALS 
0 #CharString i37 *37"APP/P_FIDUCIALS/P_AUTO_LOAD_FIDUCIALS 
0 #CharString i29 *29"Load Fiducials With Settings: 
0 #CharString i30 *30"P_LOAD_FIDUCIALS_WITH_SETTINGS 
0 #CharString i46 *46"APP/P_FIDUCIALS/P_LOAD_FIDUCIALS_WITH_SETTINGS 
0 #CharString i15 *15"Fiducials File: 
0 #CharString i16 *16"P_FIDUCIALS_FILE 
0 #CharString i32 *32"APP/P_FIDUCIALS/P_FIDUCIALS_FILE 
0 #CharString i14 *14"Fiducials Dir: 
0 #CharString i15 *15"P_FIDUCIALS_DIR 
0 #CharString i31 *31"APP/P_FIDUCIALS/P_FIDUCIALS_DIR 
0 #CharString i11 *11"Cal Markers 
0 #CharString i13 *13"P_CAL_MARKERS 
0 #CharString i17 *17"APP/P_CAL_MARKERS 
0 #CharString i22 *22"Auto Load Cal Markers: 
0 #CharString i23 *23"P_AUTO_LOAD_CAL_MARKERS 
0 #CharString i41 *41"APP/P_CAL_MARKERS/P_AUTO_LOAD_CAL_MARKERS 
0 #CharString i31 *31"Load Cal Markers With Settings: 
0 #CharString i32 *32"P_LOAD_CAL_MARKERS_WITH_SETTINGS 
0 #CharString i50 *50"APP/P_CAL_MARKERS/P_LOAD_CAL_MARKERS_WITH_SETTINGS 
0 #CharString i17 *17"Cal Markers File: 
0 #CharString i18 *18"P_CAL_MARKERS_FILE 
0 #CharString i36 *36"APP/P_CAL_MARKERS/P_CAL_MARKERS_FILE 
0 #CharString i16 *16"Cal Markers Dir: 
0 #CharString i17 *17"P_CAL_MARKERS_DIR 
0 #CharString i35 *35"APP/P_CAL_MARKERS/P_CAL_MARKERS_DIR 
0 #CharString i6 *6"Script 
0 #CharString i8 *8"P_SCRIPT 
0 #CharString i12 *12"APP/P_SCRIPT 
0 #CharString i16 *16"Auto Run Script: 
0 #CharString i17 *17"P_AUTO_RUN_SCRIPT 
0 #CharString i30 *30"APP/P_SCRIPT/P_AUTO_RUN_SCRIPT 
0 #CharString i12 *12"Script File: 
0 #CharString i13 *13"P_SCRIPT_FILE 
0 #CharString i26 *26"APP/P_SCRIPT/P_SCRIPT_FILE 
0 #CharString i12 *12"Live Display 
0 #CharString i18 *18"P_LIVE_DISPLAY_MNU 
0 #CharString i22 *22"APP/P_LIVE_DISPLAY_MNU 
0 #CharString i20 *20"Live Display Window: 
0 #CharString i15 *15"P_LIVE_DISP_WIN 
0 #CharString i38 *38"APP/P_LIVE_DISPLAY_MNU/P_LIVE_DISP_WIN 
0 #CharString i18 *18"Live Display Mode: 
0 #CharString i16 *16"P_LIVE_DISP_MODE 
0 #CharString i39 *39"APP/P_LIVE_DISPLAY_MNU/P_LIVE_DISP_MODE 
0 #CharString i28 *28"Live Display Surface Remove: 
0 #CharString i18 *18"P_LIVE_DISP_REMOVE 
0 #CharString i41 *41"APP/P_LIVE_DISPLAY_MNU/P_LIVE_DISP_REMOVE 
0 #CharString i21 *21"Live Display Zoom(%): 
0 #CharString i16 *16"P_LIVE_DISP_ZOOM 
0 #CharString i39 *39"APP/P_LIVE_DISPLAY_MNU/P_LIVE_DISP_ZOOM 
0 #CharString i27 *27"Live Display Sub-Sample(%): 
0 #CharString i22 *22"P_LIVE_DISP_SUB_SAMPLE 
0 #CharString i45 *45"APP/P_LIVE_DISPLAY_MNU/P_LIVE_DISP_SUB_SAMPLE 
0 #CharString i28 *28"Live Display Set Zero Plane: 
0 #CharString i26 *26"P_LIVE_DISP_SET_ZERO_PLANE 
0 #CharString i49 *49"APP/P_LIVE_DISPLAY_MNU/P_LIVE_DISP_SET_ZERO_PLANE 
0 #CharString i32 *32"Snapfringe Target Fringe Number: 
0 #CharString i17 *17"P_EFI_NUM_FRINGES 
0 #CharString i40 *40"APP/P_LIVE_DISPLAY_MNU/P_EFI_NUM_FRINGES 
0 #CharString i25 *25"Absolute Wavelength Meter 
0 #CharString i16 *16"P_ABS_WAVE_METER 
0 #CharString i20 *20"APP/P_ABS_WAVE_METER 
0 #CharString i21 *21"AWM Acquisition Mode: 
0 #CharString i22 *22"P_AWM_ACQUISITION_MODE 
0 #CharString i43 *43"APP/P_ABS_WAVE_METER/P_AWM_ACQUISITION_MODE 
0 #CharString i13 *13"Miscellaneous 
0 #CharString i6 *6"P_MISC 
0 #CharString i10 *10"APP/P_MISC 
0 #CharString i9 *9"f-number: 
0 #CharString i10 *10"P_F_NUMBER 
0 #CharString i21 *21"APP/P_MISC/P_F_NUMBER 
0 #CharString i16 *16"Exit Pupil Diam: 
0 #CharString i17 *17"P_EXIT_PUPIL_DIAM 
0 #CharString i28 *28"APP/P_MISC/P_EXIT_PUPIL_DIAM 
0 #CharString i17 *17"Refractive Index: 
0 #CharString i18 *18"P_REFRACTIVE_INDEX 
0 #CharString i29 *29"APP/P_MISC/P_REFRACTIVE_INDEX 
0 #CharString i15 *15"Part Thickness: 
0 #CharString i16 *16"P_PART_THICKNESS 
0 #CharString i27 *27"APP/P_MISC/P_PART_THICKNESS 
0 #CharString i17 *17"Intf Path Length: 
0 #CharString i18 *18"P_INTF_PATH_LENGTH 
0 #CharString i29 *29"APP/P_MISC/P_INTF_PATH_LENGTH 
0 #CharString i10 *10"Step Trim: 
0 #CharString i11 *11"P_STEP_TRIM 
0 #CharString i22 *22"APP/P_MISC/P_STEP_TRIM 
0 #CharString i8 *8"Lot Num: 
0 #CharString i14 *14"P_PART_LOT_NUM 
0 #CharString i25 *25"APP/P_MISC/P_PART_LOT_NUM 
0 #CharString i9 *9"Part Num: 
0 #CharString i11 *11"P_PART_NAME 
0 #CharString i22 *22"APP/P_MISC/P_PART_NAME 
0 #CharString i13 *13"Part Ser Num: 
0 #CharString i14 *14"P_PART_SER_NUM 
0 #CharString i25 *25"APP/P_MISC/P_PART_SER_NUM 
0 #CharString i15 *15"Measurement Id: 
0 #CharString i16 *16"P_MEASUREMENT_ID 
0 #CharString i27 *27"APP/P_MISC/P_MEASUREMENT_ID 
0 #CharString i12 *12"Operator Id: 
0 #CharString i9 *9"P_OPER_ID 
0 #CharString i20 *20"APP/P_MISC/P_OPER_ID 
0 #CharString i8 *8"Comment: 
0 #CharString i9 *9"P_COMMENT 
0 #CharString i20 *20"APP/P_MISC/P_COMMENT 
0 #CharString i12 *12"CODE V Type: 
0 #CharString i12 *12"P_CODEV_TYPE 
0 #CharString i23 *23"APP/P_MISC/P_CODEV_TYPE 
0 #CharString i13 *13"Limits Error: 
0 #CharString i14 *14"P_LIMITS_ERROR 
0 #CharString i25 *25"APP/P_MISC/P_LIMITS_ERROR 
0 #CharString i17 *17"GR&R Output File: 
0 #CharString i17 *17"P_GRR_OUTPUT_FILE 
0 #CharString i28 *28"APP/P_MISC/P_GRR_OUTPUT_FILE 
0 #CharString i20 *20"Load SWLI Parm File: 
0 #CharString i21 *21"P_LOAD_SWLI_PARM_FILE 
0 #CharString i32 *32"APP/P_MISC/P_LOAD_SWLI_PARM_FILE 
0 #CharString i14 *14"Vector Motion: 
0 #CharString i15 *15"P_VECTOR_MOTION 
0 #CharString i26 *26"APP/P_MISC/P_VECTOR_MOTION 
0 #CharString i6 *6"Custom 
0 #CharString i8 *8"P_CUSTOM 
0 #CharString i12 *12"APP/P_CUSTOM 
0 #CharString i10 *10"Create New 
0 #CharString i12 *12"P_CREATE_NEW 
0 #CharString i25 *25"APP/P_CUSTOM/P_CREATE_NEW 
0 #CharString i12 *12"Master Units 
0 #CharString i7 *7"P_UNITS 
0 #CharString i11 *11"APP/P_UNITS 
0 #CharString i14 *14"Lateral Units: 
0 #CharString i13 *13"P_LT_UNIT_SYS 
0 #CharString i25 *25"APP/P_UNITS/P_LT_UNIT_SYS 
0 #CharString i13 *13"Linear Units: 
0 #CharString i13 *13"P_LN_UNIT_SYS 
0 #CharString i25 *25"APP/P_UNITS/P_LN_UNIT_SYS 
0 #CharString i13 *13"Height Units: 
0 #CharString i13 *13"P_HT_UNIT_SYS 
0 #CharString i25 *25"APP/P_UNITS/P_HT_UNIT_SYS 
0 #CharString i12 *12"Angle Units: 
0 #CharString i13 *13"P_AN_UNIT_SYS 
0 #CharString i25 *25"APP/P_UNITS/P_AN_UNIT_SYS 
0 #CharString i12 *12"Slope Units: 
0 #CharString i13 *13"P_SL_UNIT_SYS 
0 #CharString i25 *25"APP/P_UNITS/P_SL_UNIT_SYS 
0 #CharString i13 *13"Volume Units: 
0 #CharString i13 *13"P_VO_UNIT_SYS 
0 #CharString i25 *25"APP/P_UNITS/P_VO_UNIT_SYS 
0 #CharString i15 *15"Wavelength-Out: 
0 #CharString i10 *10"P_WAVE_OUT 
0 #CharString i22 *22"APP/P_UNITS/P_WAVE_OUT 
0 #CharString i5 *5"Mouse 
0 #CharString i7 *7"P_MOUSE 
0 #CharString i11 *11"APP/P_MOUSE 
0 #CharString i16 *16"Mouse Threshold: 
0 #CharString i14 *14"P_MOUSE_THRESH 
0 #CharString i26 *26"APP/P_MOUSE/P_MOUSE_THRESH 
0 #CharString i19 *19"Mouse Acceleration: 
0 #CharString i13 *13"P_MOUSE_ACCEL 
0 #CharString i25 *25"APP/P_MOUSE/P_MOUSE_ACCEL 
0 #CharString i7 *7"Special 
0 #CharString i6 *6"P_SPEC 
0 #CharString i10 *10"APP/P_SPEC 
0 #CharString i12 *12"Measurement: 
0 #CharString i8 *8"P_M_MODE 
0 #CharString i19 *19"APP/P_SPEC/P_M_MODE 
0 #CharString i7 *7"Bucket: 
0 #CharString i8 *8"P_BUCKET 
0 #CharString i21 *21"APP/D_IY_MAT/P_BUCKET 
0 #CharString i12 *12"Scale Range: 
0 #CharString i13 *13"P_SCALE_RANGE 
0 #CharString i26 *26"APP/D_IY_MAT/P_SCALE_RANGE 
0 #CharString i6 *6"Custom 
0 #CharString i8 *8"P_CUSTOM 
0 #CharString i21 *21"APP/D_IY_MAT/P_CUSTOM 
0 #CharString i10 *10"Create New 
0 #CharString i12 *12"P_CREATE_NEW 
0 #CharString i34 *34"APP/D_IY_MAT/P_CUSTOM/P_CREATE_NEW 
0 #CharString i6 *6"Script 
0 #CharString i8 *8"P_SCRIPT 
0 #CharString i21 *21"APP/D_IY_MAT/P_SCRIPT 
0 #CharString i16 *16"Auto Run Script: 
0 #CharString i17 *17"P_AUTO_RUN_SCRIPT 
0 #CharString i39 *39"APP/D_IY_MAT/P_SCRIPT/P_AUTO_RUN_SCRIPT 
0 #CharString i17 *17"Script Recursion: 
0 #CharString i27 *27"P_AUTO_RUN_SCRIPT_RECURSION 
0 #CharString i49 *49"APP/D_IY_MAT/P_SCRIPT/P_AUTO_RUN_SCRIPT_RECURSION 
0 #CharString i12 *12"Script File: 
0 #CharString i13 *13"P_SCRIPT_FILE 
0 #CharString i35 *35"APP/D_IY_MAT/P_SCRIPT/P_SCRIPT_FILE 
0 #CharString i19 *19"Normalize Spectrum: 
0 #CharString i22 *22"P_SPECT_PLOT_NORMALIZE 
0 #CharString i48 *48"APP/D_TEST_PIX_HIST_TRACE/P_SPECT_PLOT_NORMALIZE 
0 #CharString i21 *21"Spectrum Window Type: 
0 #CharString i21 *21"P_SPECT_PLOT_WIN_TYPE 
0 #CharString i47 *47"APP/D_TEST_PIX_HIST_TRACE/P_SPECT_PLOT_WIN_TYPE 
0 #CharString i25 *25"Correct Intens Variation: 
0 #CharString i26 *26"P_CORRECT_INTENS_VARIATION 
0 #CharString i52 *52"APP/D_TEST_PIX_HIST_TRACE/P_CORRECT_INTENS_VARIATION 
0 #CharString i11 *11"Auto Store: 
0 #CharString i21 *21"P_AUTO_SAVE_PROC_DATA 
0 #CharString i35 *35"APP/D_PROCESS/P_AUTO_SAVE_PROC_DATA 
0 #CharString i12 *12"Window Size: 
0 #CharString i20 *20"P_RSLTS_MEM_WNDW_SIZ 
0 #CharString i34 *34"APP/D_PROCESS/P_RSLTS_MEM_WNDW_SIZ 
8 #IdArray i8 $0 @810 @811 @812 @813 @814 @815 @816 @0 
4 #IdArray i4 $0 @817 @818 @819 @820 
0 #ActVwCfg @1 @0 @821 @6 @0 l1966150 l2147450879 i0 i1 *7"MEASURE *16"Courier New(-16) i0 i2 *0 
0 #ActVwCfg @1 @0 @822 @6 @0 l1966180 l2147450879 i0 i1 *6"Cavity *16"Courier New(-16) i0 i2 *0 
0 #ActVwCfg @1 @0 @823 @6 @0 l1966210 l2147450879 i0 i1 *12"Transmission *16"Courier New(-16) i0 i2 *0 
0 #ActVwCfg @1 @0 @824 @6 @0 l1966240 l2147450879 i0 i1 *9"Surface 1 *16"Courier New(-16) i0 i2 *0 
0 #ActVwCfg @1 @0 @825 @6 @0 l1966270 l2147450879 i0 i1 *9"Surface 2 *16"Courier New(-16) i0 i2 *0 
0 #ActVwCfg @1 @0 @826 @6 @0 l1966300 l2147450879 i0 i1 *9"Calculate *16"Courier New(-16) i0 i2 *0 
0 #ActVwCfg @1 @0 @827 @6 @0 l1966330 l2147450879 i0 i1 *5"Clear *16"Courier New(-16) i0 i2 *0 
0 #FcPlotVwCfg @1 @0 @828 @7 @0 l13893694 l40632548 i0 i1 *11"Filled Plot *11"Filled Plot *0 *0" l2147450879 l2147450879 l2147450879 i0 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 @829 @830 @831 i2 i0 c0 i1 c0 d0 d0 i0 i0 @832 f50 f50 f50 f50 c0 i0 d0 i0 d0 
0 #HtNumVwCfg @1 @0 @833 @7 @0 l58982490 l2147450879 i0 i1 *2"PV *16"Courier New(-16) i3 i2 @834 @835 @0 i10 i2 c102 c1 c0 c0 d0 d0 @836 @0 i1 c3 i16 i17 i23 
0 #NumVwCfg @1 @0 @837 @7 @0 l58982540 l2147450879 i0 i1 *11"Homogeneity *16"Courier New(-16) i1 i2 @838 @839 @0 i10 i2 c102 c1 c0 c0 d0 d0 @840 
0 #NumVwCfg @1 @0 @841 @7 @0 l58982590 l2147450879 i0 i1 *15"Homogeneity RMS *16"Courier New(-16) i1 i2 @842 @843 @0 i10 i2 c102 c1 c0 c0 d0 d0 @844 
0 #CharString i13 *13"APP/B_MEASURE 
0 #CharString i12 *12"APP/B_MEAS_1 
0 #CharString i12 *12"APP/B_MEAS_2 
0 #CharString i12 *12"APP/B_MEAS_3 
0 #CharString i12 *12"APP/B_MEAS_4 
0 #CharString i10 *10"APP/B_CALC 
0 #CharString i11 *11"APP/B_CLEAR 
0 #CharString i19 *19"APP/D_MAT/D_FC_PLOT 
0 #FcCntrlPnlCfg @1 @0 @0 @0 @0 l2147450879 l2147450879 i1 i1 *11"Filled Plot *9"StdIconVw *0 *0" l2147450879 l2147450879 l2147450879 i1 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 
0 #LtUnitsMgr @0 i2 i0 i14 i12 i0 i0 i0 i101 i0 i0 i0 i0 
0 #HtUnitsMgr @0 i3 i0 i16 i17 i23 i0 i0 i0 i0 i0 i0 i0 
0 #OrdCltn @0 i0 i0 
0 #CharString i24 *24"APP/D_MAT/D_PV_ATTR/D_PV 
0 #LimitsMgr d0 d0 d0 d0 d0 i0 i0 i0 i0 i0 i1 i1 i102 @0 
0 #ScalarLinMapMgr @0 i102 i0 i1 d1.7976931348623157e+308 d1.7976931348623157e+308 
0 #QDasRsltDataMgr i17 @0 d0 i0 d0 i0 d0 i0 d0 i0 
0 #CharString i16 *16"APP/D_MAT/D_PHOM 
0 #LimitsMgr d0 d0 d0 d0 d0 i0 i0 i0 i0 i0 i1 i1 i0 @0 
0 #ScalarLinMapMgr @0 i0 i0 i1 d1.7976931348623157e+308 d1.7976931348623157e+308 
0 #QDasRsltDataMgr i0 @0 d0 i0 d0 i0 d0 i0 d0 i0 
0 #CharString i20 *20"APP/D_MAT/D_PHOM_RMS 
0 #LimitsMgr d0 d0 d0 d0 d0 i0 i0 i0 i0 i0 i1 i1 i0 @0 
0 #ScalarLinMapMgr @0 i0 i0 i1 d1.7976931348623157e+308 d1.7976931348623157e+308 
0 #QDasRsltDataMgr i0 @0 d0 i0 d0 i0 d0 i0 d0 i0 
