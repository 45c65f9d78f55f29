#AsciiFiler i3 
0 #AppVwCfg @0 @0 @0 @0 @2 l524296 l65536700 i0 i1 *0 *0 *0 *0 l2147450879 l2147450879 l2147450879 i0 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 *16"DiskFlatness.app i1 @3 *11"DiskFlatApp i0 *0 *0 
4 #OrdCltn @4 i0 i4 
256 #OrdCltn @5 i0 i193 
4 #IdArray i4 $0 @6 @7 @8 @9 
256 #IdArray i256 $0 @10 @11 @12 @13 @14 @15 @16 @17 @18 @19 @20 @21 @22 @23 @24 @25 @26 @27 @28 @29 @30 @31 @32 @33 @34 @35 @36 @37 @38 @39 @40 @41 @42 @43 @44 @45 @46 @47 @48 @49 @50 @51 @52 @53 @54 @55 @56 @57 @58 @59 @60 @61 @62 @63 @64 @65 @66 @67 @68 @69 @70 @71 @72 @73 @74 @75 @76 @77 @78 @79 @80 @81 @82 @83 @84 @85 @86 @87 @88 @89 @90 @91 @92 @93 @94 @95 @96 @97 @98 @99 @100 @101 @102 @103 @104 @105 @106 @107 @108 @109 @110 @111 @112 @113 @114 @115 @116 @117 @118 @119 @120 @121 @122 @123 @124 @125 @126 @127 @128 @129 @130 @131 @132 @133 @134 @135 @136 @137 @138 @139 @140 @141 @142 @143 @144 @145 @146 @147 @148 @149 @150 @151 @152 @153 @154 @155 @156 @157 @158 @159 @160 @161 @162 @163 @164 @165 @166 @167 @168 @169 @170 @171 @172 @173 @174 @175 @176 @177 @178 @179 @180 @181 @182 @183 @184 @185 @186 @187 @188 @189 @190 @191 @192 @193 @194 @195 @196 @197 @198 @199 @200 @201 @202 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 
0 #PanelButtonVwCfg @1 @0 @203 @1 @0 l2147450879 l2147450879 i0 i1 *0" *16"Courier New(-16) i0 i2 @0 @0 *0 *0 *0 *0 c2 i0 i0 
0 #ParamVwCfg @1 @0 @204 @1 @205 l655390 l11796640 i0 i1 *8"Controls *8"Controls *0 *0" l2147450879 l2147450879 l2147450879 i0 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 
0 #DataVwCfg @1 @0 @206 @1 @207 l13107230 l51118490 i0 i1 *10"Runout Map *10"Runout Map *0 *0" l2147450879 l2147450879 l2147450879 i0 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 
0 #DataVwCfg @1 @0 @208 @1 @209 l13107650 l51118300 i0 i1 *14"Runout Profile *14"Runout Profile *0 *0" l2147450879 l2147450879 l2147450879 i0 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 
0 #MnuPC @0 @0 @210 @211 @212 i0 i0 i0 c2 
0 #SelPC @0 @0 @213 @214 @215 i0 i1 i1 c2 i-1 i1 i30 i0 
0 #SelPC @0 @0 @216 @217 @218 i0 i1 i0 c2 i0 i1 i16 i0 
0 #SelPC @0 @0 @219 @220 @221 i0 i0 i0 c2 i-1 i1 i4 i-1 
0 #NumPC @0 @0 @222 @223 @224 i0 i0 i0 c2 i0 @0 d0 d0 i0 d100 d0 i10 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @225 @226 @227 i0 i1 i0 c2 i1 i1 i2 i0 
0 #SelPC @0 @0 @228 @229 @230 i0 i1 i1 c2 i1 i0 i3 i0 
0 #SelPC @0 @0 @231 @232 @233 i0 i0 i0 c2 i-1 i1 i0 i-1 
0 #BoolPC @0 @0 @234 @235 @236 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @237 @238 @239 i0 i1 i0 c2 i0 i0 i0 
0 #NumPC @0 @0 @240 @241 @242 i0 i1 i0 c2 i0 @0 d0.5 d0.5 i0 d10 d0.125 i5 i3 i0 i1 i0 i0 
0 #NumPC @0 @0 @243 @244 @245 i0 i1 i1 c2 i15 @0 d6.328e-07 d6.328e-07 i0 d0.0001 d9.9999999999999995e-08 i10 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @246 @247 @248 i0 i1 i1 c2 i15 @0 d0 d0 i0 d9.9999999999999995e-07 d0 i10 i4 i0 i1 i0 i0 
0 #StrPC @0 @0 @249 @250 @251 i1 i1 i0 c2 *0" *0" i11 i11 
0 #StrPC @0 @0 @252 @253 @254 i1 i1 i0 c2 *0" *0" i11 i11 
0 #SelActPC @0 @0 @255 @256 @257 i0 i0 i1 c2 i-1 i1 i15 i-1 @0 *19"userToggleAlignView 
0 #SelActPC @0 @0 @258 @259 @260 i0 i0 i0 c2 i-1 i1 i14 i-1 @0 *0 
0 #MnuPC @0 @0 @261 @262 @263 i0 i0 i0 c2 
0 #SelPC @0 @0 @264 @265 @266 i0 i1 i0 c2 i0 i1 i5 i0 
0 #NumPC @0 @0 @267 @268 @269 i0 i1 i0 c2 i0 @0 d1 d1 i0 d6 d0.5 i5 i3 i0 i1 i0 i0 
0 #MnuPC @0 @0 @270 @271 @272 i0 i0 i0 c2 
0 #SelPC @0 @0 @273 @274 @275 i0 i1 i0 c2 i0 i1 i6 i0 
0 #NumPC @0 @0 @276 @277 @278 i0 i1 i0 c2 i0 @0 d0 d0 i0 d62 d0 i2 i0 i0 i0 i0 i0 
0 #BoolPC @0 @0 @279 @280 @281 i0 i1 i0 c2 i1 i1 i0 
0 #SelPC @0 @0 @282 @283 @284 i0 i1 i0 c2 i1 i0 i19 i0 
0 #SelPC @0 @0 @285 @286 @287 i0 i1 i0 c2 i1 i1 i6 i0 
0 #BoolPC @0 @0 @288 @289 @290 i0 i1 i0 c2 i0 i0 i0 
0 #NumPC @0 @0 @291 @292 @293 i0 i1 i0 c0 i0 @0 d-1 d-1 i0 d15 d-1 i3 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @294 @295 @296 i0 i1 i0 c2 i0 i0 i4 i0 
0 #NumPC @0 @0 @297 @298 @299 i0 i1 i0 c2 i0 @0 d50 d50 i0 d255 d0 i3 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @300 @301 @302 i0 i1 i0 c2 i0 @0 d80.392156862745097 d80.392156862745097 i0 d100 d0 i5 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @303 @304 @305 i0 i1 i0 c2 i0 @0 d0 d0 i0 d10 d0 i4 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @306 @307 @308 i0 i1 i0 c2 i0 @0 d0.20000000000000001 d0.20000000000000001 i0 d1 d0 i4 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @309 @310 @311 i0 i1 i0 c2 i0 @0 d4 d4 i0 d1.7976931348623157e+308 d0 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @312 @313 @314 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @315 @316 @317 i0 i1 i0 c2 i0 @0 d50 d50 i0 d255 d0 i3 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @318 @319 @320 i0 i1 i0 c2 i0 @0 d80.392156862745097 d80.392156862745097 i0 d100 d0 i5 i1 i0 i1 i0 i0 
0 #BoolPC @0 @0 @321 @322 @323 i0 i1 i0 c2 i1 i1 i0 
0 #NumPC @0 @0 @324 @325 @326 i0 i1 i1 c2 i0 @0 d0 d0 i0 d4095 d0 i5 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @327 @328 @329 i0 i1 i0 c2 i0 @0 d1 d1 i0 d2 d0.125 i5 i3 i0 i1 i0 i0 
0 #NumPC @0 @0 @330 @331 @332 i0 i1 i0 c2 i0 @0 d15 d15 i0 d100 d0.001 i6 i3 i0 i1 i0 i0 
0 #NumPC @0 @0 @333 @334 @335 i0 i1 i0 c2 i0 @0 d50 d50 i0 d999999 d0 i4 i0 i0 i1 i0 i0 
0 #BoolPC @0 @0 @336 @337 @338 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @339 @340 @341 i0 i1 i0 c2 i0 i0 i0 
0 #SelPC @0 @0 @342 @343 @344 i0 i1 i0 c2 i8 i1 i2 i0 
0 #BoolPC @0 @0 @345 @346 @347 i0 i1 i0 c0 i1 i1 i0 
0 #BoolPC @0 @0 @348 @349 @350 i0 i1 i0 c2 i1 i1 i0 
0 #MnuPC @0 @0 @351 @352 @353 i0 i0 i0 c2 
0 #NumPC @0 @0 @354 @355 @356 i0 i1 i0 c2 i0 @0 d0.25 d0.25 i0 d1 d0 i5 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @357 @358 @359 i0 i1 i0 c2 i0 @0 d2 d2 i0 d10 d0 i5 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @360 @361 @362 i0 i1 i0 c2 i0 @0 d0.69999999999999996 d0.69999999999999996 i0 d1 d0 i5 i2 i0 i1 i0 i0 
0 #SelPC @0 @0 @363 @364 @365 i0 i1 i0 c2 i0 i0 i10 i0 
0 #NumPC @0 @0 @366 @367 @368 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @369 @370 @371 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @372 @373 @374 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i0 i1 i1 i0 i0 
0 #SelPC @0 @0 @375 @376 @377 i0 i1 i0 c2 i1 i0 i3 i1 
0 #SelPC @0 @0 @378 @379 @380 i0 i1 i0 c2 i0 i0 i3 i0 
0 #NumPC @0 @0 @381 @382 @383 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @384 @385 @386 i0 i1 i0 c2 i0 i0 i7 i0 
0 #NumPC @0 @0 @387 @388 @389 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1024 d0 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @390 @391 @392 i0 i1 i0 c2 i0 @0 d100 d100 i0 d100 d1 i4 i0 i0 i1 i0 i0 
0 #BoolPC @0 @0 @393 @394 @395 i0 i1 i0 c2 i0 i0 i0 
0 #SelPC @0 @0 @396 @397 @398 i0 i1 i0 c2 i1 i1 i6 i1 
0 #SelPC @0 @0 @399 @400 @401 i0 i1 i0 c2 i0 i0 i14 i0 
0 #NumPC @0 @0 @402 @403 @404 i0 i1 i0 c2 i0 @0 d20 d20 i0 d10000000 d7 i7 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @405 @406 @407 i0 i1 i0 c2 i0 @0 d10000000 d10000000 i0 d10000000 d7 i7 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @408 @409 @410 i0 i1 i0 c2 i0 @0 d0 d0 i0 d100 d0 i3 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @411 @412 @413 i0 i1 i0 c2 i0 @0 d10 d10 i0 d100 d0 i3 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @414 @415 @416 i0 i1 i0 c2 i0 i0 i6 i0 
0 #SelPC @0 @0 @417 @418 @419 i0 i1 i0 c2 i0 i0 i8 i0 
0 #SelPC @0 @0 @420 @421 @422 i0 i1 i0 c2 i0 i0 i3 i0 
0 #SelPC @0 @0 @423 @424 @425 i0 i1 i0 c2 i1 i1 i14 i1 
0 #NumPC @0 @0 @426 @427 @428 i0 i1 i0 c2 i0 @0 d60 d60 i0 d100 d0 i3 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @429 @430 @431 i0 i1 i0 c2 i0 i1 i6 i0 
0 #SelPC @0 @0 @432 @433 @434 i0 i1 i0 c2 i0 i0 i4 i0 
0 #StrPC @0 @0 @435 @436 @437 i0 i1 i0 c2 *0" *0" i260 i32 
0 #BoolPC @0 @0 @438 @439 @440 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @441 @442 @443 i0 i1 i0 c2 i0 i0 i0 
0 #SurfPC @0 @0 @444 @445 @446 i0 i1 i0 c2 i0 i0 i17 i17 
0 #SelPC @0 @0 @447 @448 @449 i0 i1 i0 c2 i0 i0 i8 i0 
0 #BoolPC @0 @0 @450 @451 @452 i0 i1 i0 c0 i0 i0 i0 
0 #MnuPC @0 @0 @453 @454 @455 i0 i0 i0 c2 
0 #BoolPC @0 @0 @456 @457 @458 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @459 @460 @461 i0 i1 i0 c2 *10"SysErr.dat *10"SysErr.dat i20 i20 
0 #StrPC @0 @0 @462 @463 @464 i0 i1 i0 c2 *2".\ *2".\ i256 i40 
0 #SelPC @0 @0 @465 @466 @467 i0 i1 i0 c2 i0 i1 i21 i0 
0 #StrPC @0 @0 @468 @469 @470 i0 i1 i0 c2 *11"SnapErr.txt *11"SnapErr.txt i20 i20 
0 #SelPC @0 @0 @471 @472 @473 i0 i1 i0 c2 i3 i1 i11 i2 
0 #MnuPC @0 @0 @474 @475 @476 i0 i0 i0 c2 
0 #BoolPC @0 @0 @477 @478 @479 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @480 @481 @482 i0 i1 i0 c2 *17"IntensDarkRef.dat *17"IntensDarkRef.dat i41 i20 
0 #FNamePC @0 @0 @483 @484 @485 i0 i1 i0 c2 *16"IntensSysErr.dat *16"IntensSysErr.dat i41 i20 
0 #StrPC @0 @0 @486 @487 @488 i0 i1 i0 c2 *2".\ *2".\ i80 i40 
0 #MnuPC @0 @0 @489 @490 @491 i0 i0 i0 c2 
0 #SelPC @0 @0 @492 @493 @494 i0 i1 i0 c2 i1 i1 i10 i1 
0 #BoolPC @0 @0 @495 @496 @497 i0 i1 i0 c2 i0 i0 i0 
0 #FName1PC @0 @0 @498 @499 @500 i0 i1 i0 c2 *13"MyData000.dat *13"MyData000.dat i20 i20 c0 c0 
0 #DirNamePC @0 @0 @501 @502 @503 i0 i1 i0 c2 *2".\ *2".\ i80 i40 
0 #SelPC @0 @0 @504 @505 @506 i0 i1 i0 c2 i2 i1 i11 i0 
0 #NumPC @0 @0 @507 @508 @509 i0 i1 i0 c2 i0 @0 d1 d1 i0 d1.7976931348623157e+308 d1 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @510 @511 @512 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i4 i0 i0 i1 i0 i0 
0 #TimePC @0 @0 @513 @514 @515 i0 i1 i0 c2 d0 d0 i0 
0 #TimePC @0 @0 @516 @517 @518 i0 i1 i0 c2 d0 d0 i0 
0 #FName1PC @0 @0 @519 @520 @521 i0 i1 i0 c2 *12"MyScript.scr *12"MyScript.scr i20 i20 c0 c0 
0 #MnuPC @0 @0 @522 @523 @524 i0 i0 i0 c2 
0 #NumPC @0 @0 @525 @526 @527 i0 i1 i1 c2 i0 @0 d20 d20 i0 d99 d-99 i4 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @528 @529 @530 i0 i1 i1 c2 i0 @0 d760 d760 i0 d99999 d0 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @531 @532 @533 i0 i1 i1 c2 i0 @0 d50 d50 i0 d100 d0 i3 i0 i0 i1 i0 i0 
0 #NdxAirPC @0 @0 @534 @535 @536 i1 i1 i1 c2 d1.000271295918177 @0 @0 @0 @0 
0 #MnuPC @0 @0 @537 @538 @539 i0 i0 i0 c2 
0 #BoolPC @0 @0 @540 @541 @542 i0 i1 i0 c2 i1 i1 i0 
0 #BoolPC @0 @0 @543 @544 @545 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @546 @547 @548 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @549 @550 @551 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @552 @553 @554 i0 i1 i0 c2 *11"MyMasks.mas *11"MyMasks.mas i20 i20 
0 #DirNamePC @0 @0 @555 @556 @557 i0 i1 i0 c2 *2".\ *2".\ i80 i40 
0 #MnuPC @0 @0 @558 @559 @560 i0 i0 i0 c2 
0 #BoolPC @0 @0 @561 @562 @563 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @564 @565 @566 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @567 @568 @569 i0 i1 i0 c2 *10"MyFids.fid *10"MyFids.fid i20 i20 
0 #DirNamePC @0 @0 @570 @571 @572 i0 i1 i0 c2 *2".\ *2".\ i80 i40 
0 #MnuPC @0 @0 @573 @574 @575 i0 i0 i0 c2 
0 #BoolPC @0 @0 @576 @577 @578 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @579 @580 @581 i0 i1 i0 c2 *12"MyScript.scr *12"MyScript.scr i20 i20 
0 #MnuPC @0 @0 @582 @583 @584 i0 i0 i0 c2 
0 #SelPC @0 @0 @585 @586 @587 i0 i1 i0 c2 i9001 i0 i8 i1 
0 #SelPC @0 @0 @588 @589 @590 i0 i1 i0 c2 i5000 i1 i7 i0 
0 #SelPC @0 @0 @591 @592 @593 i0 i1 i0 c2 i5100 i1 i10 i0 
0 #SelPC @0 @0 @594 @595 @596 i0 i1 i0 c2 i2001 i1 i3 i1 
0 #SelPC @0 @0 @597 @598 @599 i0 i1 i0 c2 i5202 i1 i3 i2 
0 #SelPC @0 @0 @600 @601 @602 i0 i1 i0 c2 i5006 i0 i3 i0 
0 #NumPC @0 @0 @603 @604 @605 i0 i1 i0 c2 i0 @0 d30 d30 i0 d1.7976931348623157e+308 d10 i10 i0 i0 i1 i0 i0 
0 #MnuPC @0 @0 @606 @607 @608 i0 i0 i0 c2 
0 #SelPC @0 @0 @609 @610 @611 i0 i1 i0 c2 i0 i0 i6 i0 
0 #MnuPC @0 @0 @612 @613 @614 i0 i0 i0 c2 
0 #NumPC @0 @0 @615 @616 @617 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i7 i3 i0 i1 i0 i0 
0 #NumPC @0 @0 @618 @619 @620 i0 i1 i0 c2 i15 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @621 @622 @623 i0 i1 i0 c2 i0 @0 d1 d1 i0 d1.7976931348623157e+308 d0 i8 i6 i0 i1 i0 i0 
0 #NumPC @0 @0 @624 @625 @626 i0 i1 i0 c2 i15 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @627 @628 @629 i0 i1 i0 c2 i15 @0 d0.0050000000000000001 d0.0050000000000000001 i0 d10 d0.0035000000000000001 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @630 @631 @632 i0 i1 i0 c2 i15 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #SerNumPC @0 @0 @633 @634 @635 i0 i0 i0 c2 *0 *0 i39 i39 c0 c0 
0 #StrPC @0 @0 @636 @637 @638 i0 i0 i0 c2 *0 *0 i39 i39 
0 #SerNumPC @0 @0 @639 @640 @641 i0 i0 i0 c2 *0 *0 i39 i39 c0 c0 
0 #NumPC @0 @0 @642 @643 @644 i0 i1 i0 c2 i0 @0 d0 d0 i0 d99999999 d0 i8 i0 i0 i1 i0 i0 
0 #StrPC @0 @0 @645 @646 @647 i0 i0 i0 c2 *0 *0 i15 i15 
0 #StrPC @0 @0 @648 @649 @650 i0 i0 i0 c2 *0 *0 i81 i81 
0 #SelPC @0 @0 @651 @652 @653 i0 i1 i0 c2 i0 i0 i3 i0 
0 #BoolPC @0 @0 @654 @655 @656 i0 i1 i0 c2 i0 i0 i0 
0 #StrPC @0 @0 @657 @658 @659 i0 i0 i0 c2 *0 *0 i27 i27 
0 #StrPC @0 @0 @660 @661 @662 i0 i0 i0 c0 *0 *0 i20 i20 
0 #BoolPC @0 @0 @663 @664 @665 i0 i1 i0 c0 i1 i1 i0 
0 #NumPC @0 @0 @666 @667 @668 i0 i1 i0 c2 i0 @0 d3000 d3000 i0 d10000 d3000 i5 i0 i0 i1 i0 i0 
0 #MnuPC @0 @0 @669 @670 @671 i0 i0 i0 c2 
0 #ParamCell @0 @0 @672 @673 @674 i0 i0 i0 c2 
0 #MnuPC @0 @0 @675 @676 @677 i0 i0 i0 c2 
0 #SelPC @0 @0 @678 @679 @680 i0 i1 i0 c2 i2 i1 i7 i0 
0 #SelPC @0 @0 @681 @682 @683 i0 i1 i0 c2 i2 i0 i7 i0 
0 #SelPC @0 @0 @684 @685 @686 i0 i1 i0 c2 i3 i1 i7 i2 
0 #SelPC @0 @0 @687 @688 @689 i0 i1 i0 c2 i4 i0 i6 i0 
0 #SelPC @0 @0 @690 @691 @692 i0 i1 i0 c2 i3 i1 i7 i4 
0 #SelPC @0 @0 @693 @694 @695 i0 i1 i0 c2 i2 i0 i7 i0 
0 #NumPC @0 @0 @696 @697 @698 i0 i1 i1 c2 i15 @0 d6.328e-07 d6.328e-07 i0 d0.0001 d9.9999999999999995e-08 i10 i2 i0 i1 i0 i0 
0 #MousePC @0 @0 @699 @700 @701 i0 i0 i0 c0 
0 #NumPC @0 @0 @702 @703 @704 i0 i1 i0 c2 i0 @0 d1 d1 i0 d100 d0 i3 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @705 @706 @707 i0 i1 i0 c2 i0 @0 d2 d2 i0 d50 d1 i3 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @708 @709 @710 i0 i1 i0 c2 i0 @0 d1 d1 i0 d9999 d1 i4 i0 i1 i1 i0 i0 
0 #SelPC @0 @0 @711 @712 @713 i0 i1 i0 c2 i0 i0 i4 i0 
0 #MnuPC @0 @0 @714 @715 @716 i0 i0 i0 c2 
0 #ParamCell @0 @0 @717 @718 @719 i0 i0 i0 c2 
0 #MnuPC @0 @0 @720 @721 @722 i0 i0 i0 c2 
0 #BoolPC @0 @0 @723 @724 @725 i0 i1 i0 c2 i0 i0 i0 
0 #SelPC @0 @0 @726 @727 @728 i0 i1 i0 c0 i0 i0 i10 i0 
0 #FNamePC @0 @0 @729 @730 @731 i0 i1 i0 c2 *12"MyScript.scr *12"MyScript.scr i20 i20 
0 #NumPC @0 @0 @732 @733 @734 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @735 @736 @737 i0 i1 i0 c2 i0 i0 i7 i0 
0 #SelPC @0 @0 @738 @739 @740 i0 i1 i0 c2 i0 i1 i7 i0 
0 #SelPC @0 @0 @741 @742 @743 i0 i1 i0 c2 i0 i1 i7 i0 
0 #BoolPC @0 @0 @744 @745 @746 i0 i1 i0 c2 i1 i1 i0 
0 #SelPC @0 @0 @747 @748 @749 i0 i1 i0 c2 i3 i1 i2 i0 
0 #SurfSelPC @0 @0 @750 @751 @752 i0 i1 i0 c2 i0 i1 i8 i0 
0 #BoolPC @0 @0 @753 @754 @755 i0 i1 i0 c2 i0 i0 i0 
0 #NumPC @0 @0 @756 @757 @758 i0 i1 i0 c2 i15 @0 d0 d0 i0 d1 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @759 @760 @761 i0 i1 i0 c2 i15 @0 d0 d0 i0 d1 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @762 @763 @764 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @765 @766 @767 i0 i1 i0 c2 i0 i0 i7 i0 
0 #SelPC @0 @0 @768 @769 @770 i0 i1 i0 c2 i0 i1 i7 i0 
0 #SelPC @0 @0 @771 @772 @773 i0 i1 i0 c2 i0 i1 i7 i0 
0 #BoolPC @0 @0 @774 @775 @776 i0 i1 i0 c2 i1 i1 i0 
0 #SelPC @0 @0 @777 @778 @779 i0 i1 i0 c2 i3 i1 i2 i0 
0 #SurfSelPC @0 @0 @780 @781 @782 i0 i1 i0 c2 i3 i1 i8 i2 
0 #SelPC @0 @0 @783 @784 @785 i0 i1 i0 c2 i0 i1 i7 i0 
0 #NumPC @0 @0 @786 @787 @788 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i0 i0 i1 i0 i0 
0 #CharString i3 *3"APP 
0 #CharString i3 *3"APP 
4 #OrdCltn @789 i0 i4 
0 #CharString i17 *17"APP/D_DK_FL_MAT_1 
4 #OrdCltn @790 i0 i4 
0 #CharString i26 *26"APP/D_DK_FL_MAT_1/D_PH_SLC 
4 #OrdCltn @791 i0 i1 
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
0 #CharString i11 *11"Discr Mode: 
0 #CharString i12 *12"P_DISCR_MODE 
0 #CharString i26 *26"APP/P_CAPTURE/P_DISCR_MODE 
0 #CharString i17 *17"Hardware Acquire: 
0 #CharString i18 *18"P_HARDWARE_ACQUIRE 
0 #CharString i32 *32"APP/P_CAPTURE/P_HARDWARE_ACQUIRE 
0 #CharString i13 *13"Camera Integ: 
0 #CharString i14 *14"P_CAMERA_INTEG 
0 #CharString i28 *28"APP/P_CAPTURE/P_CAMERA_INTEG 
0 #CharString i18 *18"Light Level Range: 
0 #CharString i19 *19"P_LIGHT_LEVEL_RANGE 
0 #CharString i33 *33"APP/P_CAPTURE/P_LIGHT_LEVEL_RANGE 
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
0 #CharString i8 *8"PZT Cal: 
0 #CharString i10 *10"P_RAMP_CAL 
0 #CharString i24 *24"APP/P_CAPTURE/P_RAMP_CAL 
0 #CharString i9 *9"PZT Gain: 
0 #CharString i11 *11"P_RAMP_GAIN 
0 #CharString i25 *25"APP/P_CAPTURE/P_RAMP_GAIN 
0 #CharString i17 *17"PZT Scale Factor: 
0 #CharString i12 *12"P_RAMP_SCALE 
0 #CharString i26 *26"APP/P_CAPTURE/P_RAMP_SCALE 
0 #CharString i12 *12"Min Mod (%): 
0 #CharString i13 *13"P_MIN_MOD_PCT 
0 #CharString i27 *27"APP/P_CAPTURE/P_MIN_MOD_PCT 
0 #CharString i12 *12"Min Mod Pts: 
0 #CharString i13 *13"P_MIN_MOD_CNT 
0 #CharString i27 *27"APP/P_CAPTURE/P_MIN_MOD_CNT 
0 #CharString i15 *15"Remove Fringes: 
0 #CharString i16 *16"P_REMOVE_FRINGES 
0 #CharString i30 *30"APP/P_CAPTURE/P_REMOVE_FRINGES 
0 #CharString i20 *20"Remove Fringes Mode: 
0 #CharString i21 *21"P_REMOVE_FRINGES_MODE 
0 #CharString i35 *35"APP/P_CAPTURE/P_REMOVE_FRINGES_MODE 
0 #CharString i21 *21"Remove Fringes Count: 
0 #CharString i22 *22"P_REMOVE_FRINGES_COUNT 
0 #CharString i36 *36"APP/P_CAPTURE/P_REMOVE_FRINGES_COUNT 
0 #CharString i15 *15"Auto Data Fill: 
0 #CharString i16 *16"P_AUTO_DATA_FILL 
0 #CharString i30 *30"APP/P_CAPTURE/P_AUTO_DATA_FILL 
0 #CharString i22 *22"Check Diff Disk Speed: 
0 #CharString i23 *23"P_CHECK_DIFF_DISK_SPEED 
0 #CharString i37 *37"APP/P_CAPTURE/P_CHECK_DIFF_DISK_SPEED 
0 #CharString i16 *16"Phase Processing 
0 #CharString i7 *7"P_PHASE 
0 #CharString i11 *11"APP/P_PHASE 
0 #CharString i17 *17"Fringe Threshold: 
0 #CharString i18 *18"P_FRINGE_THRESHOLD 
0 #CharString i30 *30"APP/P_PHASE/P_FRINGE_THRESHOLD 
0 #CharString i13 *13"Fringe Limit: 
0 #CharString i14 *14"P_FRINGE_LIMIT 
0 #CharString i26 *26"APP/P_PHASE/P_FRINGE_LIMIT 
0 #CharString i15 *15"Fringe Spacing: 
0 #CharString i16 *16"P_FRINGE_SPACING 
0 #CharString i28 *28"APP/P_PHASE/P_FRINGE_SPACING 
0 #CharString i19 *19"Fringe Orientation: 
0 #CharString i20 *20"P_FRINGE_ORIENTATION 
0 #CharString i32 *32"APP/P_PHASE/P_FRINGE_ORIENTATION 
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
0 #CharString i10 *10"Phase Res: 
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
0 #CharString i20 *20"Disk Velocity (RPM): 
0 #CharString i15 *15"P_DISK_VELOCITY 
0 #CharString i26 *26"APP/P_MISC/P_DISK_VELOCITY 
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
0 #CharString i5 *5"Trim: 
0 #CharString i10 *10"P_TRIM_CNT 
0 #CharString i28 *28"APP/D_DK_FL_MAT_1/P_TRIM_CNT 
0 #CharString i10 *10"Trim Mode: 
0 #CharString i11 *11"P_TRIM_MODE 
0 #CharString i29 *29"APP/D_DK_FL_MAT_1/P_TRIM_MODE 
0 #CharString i7 *7"Filter: 
0 #CharString i8 *8"P_FILTER 
0 #CharString i26 *26"APP/D_DK_FL_MAT_1/P_FILTER 
0 #CharString i12 *12"Filter Type: 
0 #CharString i13 *13"P_FILTER_TYPE 
0 #CharString i31 *31"APP/D_DK_FL_MAT_1/P_FILTER_TYPE 
0 #CharString i12 *12"Filter Trim: 
0 #CharString i13 *13"P_FILTER_TRIM 
0 #CharString i31 *31"APP/D_DK_FL_MAT_1/P_FILTER_TRIM 
0 #CharString i19 *19"Filter Window Size: 
0 #CharString i13 *13"P_FILTER_SIZE 
0 #CharString i31 *31"APP/D_DK_FL_MAT_1/P_FILTER_SIZE 
0 #CharString i7 *7"Remove: 
0 #CharString i15 *15"P_REM_SURF_TYPE 
0 #CharString i33 *33"APP/D_DK_FL_MAT_1/P_REM_SURF_TYPE 
0 #CharString i10 *10"Auto Mask: 
0 #CharString i11 *11"P_AUTO_MASK 
0 #CharString i42 *42"APP/D_DK_FL_MAT_1/D_DK_FL_MAT2/P_AUTO_MASK 
0 #CharString i21 *21"Inner Flyable Radius: 
0 #CharString i22 *22"P_INNER_FLYABLE_RADIUS 
0 #CharString i53 *53"APP/D_DK_FL_MAT_1/D_DK_FL_MAT2/P_INNER_FLYABLE_RADIUS 
0 #CharString i21 *21"Outer Flyable Radius: 
0 #CharString i22 *22"P_OUTER_FLYABLE_RADIUS 
0 #CharString i53 *53"APP/D_DK_FL_MAT_1/D_DK_FL_MAT2/P_OUTER_FLYABLE_RADIUS 
0 #CharString i5 *5"Trim: 
0 #CharString i10 *10"P_TRIM_CNT 
0 #CharString i41 *41"APP/D_DK_FL_MAT_1/D_DK_FL_MAT2/P_TRIM_CNT 
0 #CharString i10 *10"Trim Mode: 
0 #CharString i11 *11"P_TRIM_MODE 
0 #CharString i42 *42"APP/D_DK_FL_MAT_1/D_DK_FL_MAT2/P_TRIM_MODE 
0 #CharString i7 *7"Filter: 
0 #CharString i8 *8"P_FILTER 
0 #CharString i39 *39"APP/D_DK_FL_MAT_1/D_DK_FL_MAT2/P_FILTER 
0 #CharString i12 *12"Filter Type: 
0 #CharString i13 *13"P_FILTER_TYPE 
0 #CharString i44 *44"APP/D_DK_FL_MAT_1/D_DK_FL_MAT2/P_FILTER_TYPE 
0 #CharString i12 *12"Filter Trim: 
0 #CharString i13 *13"P_FILTER_TRIM 
0 #CharString i44 *44"APP/D_DK_FL_MAT_1/D_DK_FL_MAT2/P_FILTER_TRIM 
0 #CharString i19 *19"Filter Window Size: 
0 #CharString i13 *13"P_FILTER_SIZE 
0 #CharString i44 *44"APP/D_DK_FL_MAT_1/D_DK_FL_MAT2/P_FILTER_SIZE 
0 #CharString i7 *7"Remove: 
0 #CharString i15 *15"P_REM_SURF_TYPE 
0 #CharString i46 *46"APP/D_DK_FL_MAT_1/D_DK_FL_MAT2/P_REM_SURF_TYPE 
0 #CharString i11 *11"Auto Store: 
0 #CharString i21 *21"P_AUTO_SAVE_PROC_DATA 
0 #CharString i35 *35"APP/D_PROCESS/P_AUTO_SAVE_PROC_DATA 
0 #CharString i12 *12"Window Size: 
0 #CharString i20 *20"P_RSLTS_MEM_WNDW_SIZ 
0 #CharString i34 *34"APP/D_PROCESS/P_RSLTS_MEM_WNDW_SIZ 
4 #IdArray i4 $0 @792 @793 @794 @795 
4 #IdArray i4 $0 @796 @797 @798 @799 
4 #IdArray i4 $0 @800 @0 @0 @0 
0 #ActVwCfg @1 @0 @801 @7 @0 l1966150 l2147450879 i0 i1 *9"Load Data *16"Courier New(-16) i0 i2 *0 
0 #ActVwCfg @1 @0 @802 @7 @0 l1966180 l2147450879 i0 i1 *10"Align View *16"Courier New(-16) i0 i2 *0 
0 #ActVwCfg @1 @0 @803 @7 @0 l1966210 l2147450879 i0 i1 *7"MEASURE *16"Courier New(-16) i0 i2 *0 
0 #ActVwCfg @1 @0 @804 @7 @0 l1966240 l2147450879 i0 i1 *9"Save Data *16"Courier New(-16) i0 i2 *0 
0 #FcPlotVwCfg @1 @0 @805 @8 @0 l13893694 l28836200 i0 i1 *11"Filled Plot *11"Filled Plot *0 *0" l2147450879 l2147450879 l2147450879 i0 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 @806 @807 @808 i2 i0 c0 i1 c1 d0 d0 i0 i0 @809 f50 f50 f50 f50 c0 i0 d0 i0 d0 
0 #HtNumVwCfg @1 @0 @810 @8 @0 l43909200 l2147450879 i0 i1 *3"TIR *16"Courier New(-16) i3 i2 @811 @812 @0 i10 i2 c102 c1 c0 c0 d0 d0 @813 @0 i1 c3 i16 i17 i23 
0 #HtNumVwCfg @1 @0 @814 @8 @0 l43909250 l2147450879 i0 i1 *9"Shape RMS *16"Courier New(-16) i3 i2 @815 @816 @0 i10 i2 c102 c1 c0 c0 d0 d0 @817 @0 i1 c3 i16 i17 i23 
0 #HtNumVwCfg @1 @0 @818 @8 @0 l43909300 l2147450879 i0 i1 *6"AvgHgt *16"Courier New(-16) i3 i2 @819 @820 @0 i10 i2 c102 c1 c0 c0 d0 d0 @821 @0 i1 c3 i16 i17 i23 
0 #D2PlotVwCfg @1 @0 @822 @9 @0 l13894114 l49545396 i0 i1 *12"Profile Plot *12"Profile Plot *0 *0" l2147450879 l2147450879 l2147450879 i0 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 @823 @824 @825 c0 i0 i0 i0 c0 c0 i0 d0 i0 d0 c0 i0 d0 i0 d0 c2 c1 c0 c0 c0 c0 c0 i1 d1 i0 i0 i1 i0 i0 i0 i1 
0 #CharString i15 *15"APP/B_LOAD_DATA 
0 #CharString i23 *23"APP/B_MISC/B_ALIGN_VIEW 
0 #CharString i13 *13"APP/B_MEASURE 
0 #CharString i15 *15"APP/B_SAVE_DATA 
0 #CharString i27 *27"APP/D_DK_FL_MAT_1/D_FC_PLOT 
0 #FcCntrlPnlCfg @1 @0 @0 @0 @0 l2147450879 l2147450879 i1 i1 *11"Filled Plot *9"StdIconVw *0 *0" l2147450879 l2147450879 l2147450879 i1 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 
0 #LtUnitsMgr @0 i2 i0 i14 i12 i0 i0 i0 i101 i0 i0 i0 i0 
0 #HtUnitsMgr @0 i3 i0 i16 i17 i23 i0 i0 i0 i0 i0 i0 i0 
0 #OrdCltn @0 i0 i0 
0 #CharString i32 *32"APP/D_DK_FL_MAT_1/D_PV_ATTR/D_PV 
0 #LimitsMgr d0 d0 d0 d0 d0 i0 i0 i0 i0 i0 i1 i1 i102 @0 
0 #ScalarLinMapMgr @0 i102 i0 i1 d1.7976931348623157e+308 d1.7976931348623157e+308 
0 #QDasRsltDataMgr i17 @0 d0 i0 d0 i0 d0 i0 d0 i0 
0 #CharString i23 *23"APP/D_DK_FL_MAT_1/D_RMS 
0 #LimitsMgr d0 d0 d0 d0 d0 i0 i0 i0 i0 i0 i1 i1 i102 @0 
0 #ScalarLinMapMgr @0 i102 i0 i1 d1.7976931348623157e+308 d1.7976931348623157e+308 
0 #QDasRsltDataMgr i17 @0 d0 i0 d0 i0 d0 i0 d0 i0 
0 #CharString i26 *26"APP/D_DK_FL_MAT_1/D_AVG_HT 
0 #LimitsMgr d0 d0 d0 d0 d0 i0 i0 i0 i0 i0 i1 i1 i102 @0 
0 #ScalarLinMapMgr @0 i102 i0 i1 d1.7976931348623157e+308 d1.7976931348623157e+308 
0 #QDasRsltDataMgr i17 @0 d0 i0 d0 i0 d0 i0 d0 i0 
0 #CharString i37 *37"APP/D_DK_FL_MAT_1/D_PH_SLC/D_SLC_PLOT 
0 #D2CntrlPnlCfg @1 @0 @0 @0 @0 l2147450879 l2147450879 i1 i1 *12"Profile Plot *9"StdIconVw *0 *0" l2147450879 l2147450879 l2147450879 i1 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 
0 #LtUnitsMgr @0 i2 i0 i14 i12 i0 i0 i0 i101 i0 i0 i0 i0 
0 #HtUnitsMgr @0 i3 i0 i16 i17 i23 i0 i0 i0 i0 i0 i0 i0 
