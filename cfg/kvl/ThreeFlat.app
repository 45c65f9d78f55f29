#AsciiFiler i3 
0 #AppVwCfg @0 @0 @0 @0 @2 l524296 l77333380 i0 i1 *0 *0 *0 *0 l2147450879 l2147450879 l2147450879 i0 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 *13"ThreeFlat.app i1 @3 *21"KVLOrvaneThreeFlatApp i0 *0 *0 
4 #OrdCltn @4 i0 i2 
512 #OrdCltn @5 i0 i275 
4 #IdArray i4 $0 @6 @7 @0 @0 
512 #IdArray i512 $0 @8 @9 @10 @11 @12 @13 @14 @15 @16 @17 @18 @19 @20 @21 @22 @23 @24 @25 @26 @27 @28 @29 @30 @31 @32 @33 @34 @35 @36 @37 @38 @39 @40 @41 @42 @43 @44 @45 @46 @47 @48 @49 @50 @51 @52 @53 @54 @55 @56 @57 @58 @59 @60 @61 @62 @63 @64 @65 @66 @67 @68 @69 @70 @71 @72 @73 @74 @75 @76 @77 @78 @79 @80 @81 @82 @83 @84 @85 @86 @87 @88 @89 @90 @91 @92 @93 @94 @95 @96 @97 @98 @99 @100 @101 @102 @103 @104 @105 @106 @107 @108 @109 @110 @111 @112 @113 @114 @115 @116 @117 @118 @119 @120 @121 @122 @123 @124 @125 @126 @127 @128 @129 @130 @131 @132 @133 @134 @135 @136 @137 @138 @139 @140 @141 @142 @143 @144 @145 @146 @147 @148 @149 @150 @151 @152 @153 @154 @155 @156 @157 @158 @159 @160 @161 @162 @163 @164 @165 @166 @167 @168 @169 @170 @171 @172 @173 @174 @175 @176 @177 @178 @179 @180 @181 @182 @183 @184 @185 @186 @187 @188 @189 @190 @191 @192 @193 @194 @195 @196 @197 @198 @199 @200 @201 @202 @203 @204 @205 @206 @207 @208 @209 @210 @211 @212 @213 @214 @215 @216 @217 @218 @219 @220 @221 @222 @223 @224 @225 @226 @227 @228 @229 @230 @231 @232 @233 @234 @235 @236 @237 @238 @239 @240 @241 @242 @243 @244 @245 @246 @247 @248 @249 @250 @251 @252 @253 @254 @255 @256 @257 @258 @259 @260 @261 @262 @263 @264 @265 @266 @267 @268 @269 @270 @271 @272 @273 @274 @275 @276 @277 @278 @279 @280 @281 @282 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 
0 #ParamVwCfg @1 @0 @283 @1 @284 l655390 l11796790 i0 i1 *8"Controls *8"Controls *0 *0" l2147450879 l2147450879 l2147450879 i0 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 
0 #DataVwCfg @1 @0 @285 @1 @286 l13107230 l62914828 i0 i1 *10"Phase Data *10"Phase Data *0 *0" l2147450879 l2147450879 l2147450879 i0 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 
0 #MnuPC @0 @0 @287 @288 @289 i0 i0 i0 c2 
0 #SelPC @0 @0 @290 @291 @292 i0 i1 i1 c2 i-1 i1 i30 i0 
0 #SelPC @0 @0 @293 @294 @295 i0 i1 i0 c2 i17 i1 i16 i0 
0 #SelPC @0 @0 @296 @297 @298 i0 i0 i0 c2 i-1 i1 i4 i-1 
0 #NumPC @0 @0 @299 @300 @301 i0 i1 i0 c2 i0 @0 d100 d100 i0 d100 d100 i10 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @302 @303 @304 i0 i1 i0 c2 i1 i1 i2 i0 
0 #SelPC @0 @0 @305 @306 @307 i0 i1 i1 c2 i1 i0 i3 i0 
0 #SelPC @0 @0 @308 @309 @310 i0 i0 i0 c2 i-1 i1 i6 i-1 
0 #BoolPC @0 @0 @311 @312 @313 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @314 @315 @316 i0 i1 i0 c2 i0 i0 i0 
0 #NumPC @0 @0 @317 @318 @319 i0 i1 i0 c2 i0 @0 d0.5 d0.5 i0 d10 d0.125 i5 i3 i0 i1 i0 i0 
0 #NumPC @0 @0 @320 @321 @322 i0 i1 i1 c2 i15 @0 d6.328e-07 d6.328e-07 i0 d0.0001 d9.9999999999999995e-08 i10 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @323 @324 @325 i0 i1 i1 c2 i15 @0 d0 d0 i0 d9.9999999999999995e-07 d0 i10 i4 i0 i1 i0 i0 
0 #StrPC @0 @0 @326 @327 @328 i1 i1 i0 c0 *0" *0" i11 i11 
0 #StrPC @0 @0 @329 @330 @331 i1 i1 i0 c2 *0" *0" i11 i11 
0 #SelActPC @0 @0 @332 @333 @334 i0 i0 i1 c2 i-1 i1 i15 i-1 @0 *19"userToggleAlignView 
0 #SelActPC @0 @0 @335 @336 @337 i0 i0 i0 c2 i-1 i1 i14 i-1 @0 *0 
0 #MnuPC @0 @0 @338 @339 @340 i0 i0 i0 c2 
0 #SelPC @0 @0 @341 @342 @343 i0 i1 i0 c2 i0 i1 i5 i0 
0 #NumPC @0 @0 @344 @345 @346 i0 i1 i0 c2 i0 @0 d1 d1 i0 d6 d0.5 i5 i3 i0 i1 i0 i0 
0 #MnuPC @0 @0 @347 @348 @349 i0 i0 i0 c2 
0 #SelPC @0 @0 @350 @351 @352 i0 i1 i0 c2 i7 i1 i11 i0 
0 #NumPC @0 @0 @353 @354 @355 i0 i1 i0 c2 i0 @0 d0 d0 i0 d62 d0 i2 i0 i0 i1 i0 i0 
0 #BoolPC @0 @0 @356 @357 @358 i0 i1 i0 c2 i1 i1 i0 
0 #SelPC @0 @0 @359 @360 @361 i0 i1 i0 c2 i1 i0 i19 i0 
0 #BoolPC @0 @0 @362 @363 @364 i0 i1 i0 c2 i0 i0 i0 
0 #NumPC @0 @0 @365 @366 @367 i0 i1 i0 c0 i0 @0 d-1 d-1 i0 d15 d-1 i3 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @368 @369 @370 i0 i1 i0 c2 i0 @0 d50 d50 i0 d255 d0 i3 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @371 @372 @373 i0 i1 i0 c2 i0 @0 d80.392156862745097 d80.392156862745097 i0 d100 d0 i5 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @374 @375 @376 i0 i1 i0 c2 i0 @0 d0 d0 i0 d10 d0 i4 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @377 @378 @379 i0 i1 i0 c2 i0 @0 d0.20000000000000001 d0.20000000000000001 i0 d1 d0 i4 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @380 @381 @382 i0 i1 i0 c2 i0 @0 d4 d4 i0 d1.7976931348623157e+308 d0 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @383 @384 @385 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @386 @387 @388 i0 i1 i0 c2 i0 @0 d50 d50 i0 d255 d0 i3 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @389 @390 @391 i0 i1 i0 c2 i0 @0 d80.392156862745097 d80.392156862745097 i0 d100 d0 i5 i1 i0 i1 i0 i0 
0 #BoolPC @0 @0 @392 @393 @394 i0 i1 i0 c2 i1 i1 i0 
0 #NumPC @0 @0 @395 @396 @397 i0 i1 i1 c2 i0 @0 d0 d0 i0 d4095 d0 i5 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @398 @399 @400 i0 i1 i0 c2 i0 @0 d1 d1 i0 d2 d0.125 i5 i3 i0 i1 i0 i0 
0 #NumPC @0 @0 @401 @402 @403 i0 i1 i0 c2 i0 @0 d15 d15 i0 d100 d0.001 i6 i3 i0 i1 i0 i0 
0 #NumPC @0 @0 @404 @405 @406 i0 i1 i0 c2 i0 @0 d50 d50 i0 d999999 d0 i4 i0 i0 i1 i0 i0 
0 #BoolPC @0 @0 @407 @408 @409 i0 i1 i0 c2 i0 i0 i0 
0 #SelPC @0 @0 @410 @411 @412 i0 i1 i0 c2 i8 i1 i2 i0 
0 #BoolPC @0 @0 @413 @414 @415 i0 i1 i0 c0 i1 i1 i0 
0 #BoolPC @0 @0 @416 @417 @418 i0 i1 i0 c2 i1 i1 i0 
0 #SelPC @0 @0 @419 @420 @421 i0 i1 i0 c2 i1 i1 i8 i1 
0 #MnuPC @0 @0 @422 @423 @424 i0 i0 i0 c2 
0 #BoolPC @0 @0 @425 @426 @427 i0 i1 i0 c2 i0 i0 i0 
0 #NumPC @0 @0 @428 @429 @430 i0 i1 i0 c2 i0 @0 d80.392156862745097 d80.392156862745097 i0 d100 d0 i5 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @431 @432 @433 i0 i1 i0 c2 i0 @0 d0.40000000000000002 d0.40000000000000002 i0 d1 d0 i4 i2 i0 i1 i0 i0 
0 #MnuPC @0 @0 @434 @435 @436 i0 i0 i0 c2 
0 #SelPC @0 @0 @437 @438 @439 i0 i1 i0 c0 i0 i1 i10 i0 
0 #NumPC @0 @0 @440 @441 @442 i1 i1 i1 c2 i0 @0 d32 d32 i0 d3800 d0 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @443 @444 @445 i1 i1 i1 c2 i1101 @0 d11991698320 d11991698320 i0 d1.7976931348623157e+308 d0 i6 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @446 @447 @448 i0 i1 i0 c0 i0 @0 d60 d60 i0 d1.7976931348623157e+308 d0 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @449 @450 @451 i0 i1 i0 c0 i1101 @0 d20000000000 d20000000000 i0 d1.7976931348623157e+308 d0 i6 i2 i0 i1 i0 i0 
0 #SelPC @0 @0 @452 @453 @454 i0 i1 i0 c0 i3 i1 i1 i1 
0 #SelPC @0 @0 @455 @456 @457 i0 i1 i0 c0 i0 i1 i9 i0 
0 #BoolPC @0 @0 @458 @459 @460 i0 i1 i0 c0 i0 i0 i0 
0 #MnuPC @0 @0 @461 @462 @463 i0 i0 i0 c2 
0 #SelPC @0 @0 @464 @465 @466 i0 i1 i0 c2 i1 i1 i15 i0 
0 #NumPC @0 @0 @467 @468 @469 i1 i1 i1 c2 i15 @0 d0.003997232773333333 d0.003997232773333333 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i7 i2 i0 i1 i0 i0 
0 #MnuPC @0 @0 @470 @471 @472 i0 i0 i0 c2 
0 #NumPC @0 @0 @473 @474 @475 i0 i1 i0 c2 i15 @0 d0.050000000000000003 d0.050000000000000003 i0 d1.7976931348623157e+308 d0 i7 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @476 @477 @478 i0 i1 i0 c2 i0 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d100 d0 i6 i2 i1 i1 i0 i0 
0 #MnuPC @0 @0 @479 @480 @481 i0 i0 i0 c2 
0 #NumPC @0 @0 @482 @483 @484 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @485 @486 @487 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @488 @489 @490 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i0 i1 i1 i0 i0 
0 #SelPC @0 @0 @491 @492 @493 i0 i1 i0 c2 i1 i0 i3 i1 
0 #SelPC @0 @0 @494 @495 @496 i0 i1 i0 c2 i0 i0 i3 i0 
0 #NumPC @0 @0 @497 @498 @499 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @500 @501 @502 i0 i1 i0 c2 i0 i0 i7 i0 
0 #NumPC @0 @0 @503 @504 @505 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1024 d0 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @506 @507 @508 i0 i1 i0 c2 i0 @0 d100 d100 i0 d100 d1 i4 i0 i0 i1 i0 i0 
0 #BoolPC @0 @0 @509 @510 @511 i0 i1 i0 c2 i0 i0 i0 
0 #SelPC @0 @0 @512 @513 @514 i1 i1 i0 c2 i1 i1 i6 i1 
0 #SelPC @0 @0 @515 @516 @517 i0 i1 i0 c2 i0 i0 i14 i0 
0 #NumPC @0 @0 @518 @519 @520 i0 i1 i0 c2 i0 @0 d20 d20 i0 d10000000 d7 i7 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @521 @522 @523 i0 i1 i0 c2 i0 @0 d10000000 d10000000 i0 d10000000 d7 i7 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @524 @525 @526 i0 i1 i0 c2 i0 @0 d0 d0 i0 d100 d0 i3 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @527 @528 @529 i0 i1 i0 c2 i0 @0 d10 d10 i0 d100 d0 i3 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @530 @531 @532 i0 i1 i0 c2 i0 i0 i6 i0 
0 #SelPC @0 @0 @533 @534 @535 i0 i1 i0 c2 i0 i0 i8 i0 
0 #SelPC @0 @0 @536 @537 @538 i0 i1 i0 c2 i0 i0 i3 i0 
0 #SelPC @0 @0 @539 @540 @541 i0 i1 i0 c2 i1 i1 i14 i1 
0 #NumPC @0 @0 @542 @543 @544 i0 i1 i0 c2 i0 @0 d60 d60 i0 d100 d0 i3 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @545 @546 @547 i0 i1 i0 c2 i0 i1 i6 i0 
0 #SelPC @0 @0 @548 @549 @550 i0 i1 i0 c2 i0 i0 i4 i0 
0 #StrPC @0 @0 @551 @552 @553 i0 i1 i0 c2 *0" *0" i260 i32 
0 #BoolPC @0 @0 @554 @555 @556 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @557 @558 @559 i0 i1 i0 c0 i0 i0 i0 
0 #SurfPC @0 @0 @560 @561 @562 i0 i1 i0 c2 i0 i0 i17 i17 
0 #SelPC @0 @0 @563 @564 @565 i0 i1 i0 c2 i0 i0 i8 i0 
0 #BoolPC @0 @0 @566 @567 @568 i0 i1 i0 c0 i0 i0 i0 
0 #SelPC @0 @0 @569 @570 @571 i0 i1 i0 c0 i0 i1 i7 i0 
0 #SelPC @0 @0 @572 @573 @574 i0 i1 i0 c2 i0 i1 i6 i0 
0 #NumPC @0 @0 @575 @576 @577 i1 i1 i0 c2 i0 @0 d4 d4 i0 d1.7976931348623157e+308 d1 i5 i2 i0 i1 i0 i0 
0 #SelPC @0 @0 @578 @579 @580 i0 i1 i0 c0 i5 i1 i11 i2 
0 #MnuPC @0 @0 @581 @582 @583 i0 i0 i0 c2 
0 #BoolPC @0 @0 @584 @585 @586 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @587 @588 @589 i0 i1 i0 c2 *10"SysErr.dat *10"SysErr.dat i20 i20 
0 #StrPC @0 @0 @590 @591 @592 i0 i1 i0 c2 *2".\ *2".\ i256 i40 
0 #SelPC @0 @0 @593 @594 @595 i0 i1 i0 c2 i0 i1 i21 i0 
0 #StrPC @0 @0 @596 @597 @598 i0 i1 i0 c2 *11"SnapErr.txt *11"SnapErr.txt i20 i20 
0 #SelPC @0 @0 @599 @600 @601 i0 i1 i0 c2 i3 i1 i11 i2 
0 #MnuPC @0 @0 @602 @603 @604 i0 i0 i0 c2 
0 #BoolPC @0 @0 @605 @606 @607 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @608 @609 @610 i0 i1 i0 c2 *17"IntensDarkRef.dat *17"IntensDarkRef.dat i41 i20 
0 #FNamePC @0 @0 @611 @612 @613 i0 i1 i0 c2 *16"IntensSysErr.dat *16"IntensSysErr.dat i41 i20 
0 #StrPC @0 @0 @614 @615 @616 i0 i1 i0 c2 *2".\ *2".\ i80 i40 
0 #MnuPC @0 @0 @617 @618 @619 i0 i0 i0 c2 
0 #SelPC @0 @0 @620 @621 @622 i0 i1 i0 c2 i1 i1 i10 i1 
0 #BoolPC @0 @0 @623 @624 @625 i0 i1 i0 c2 i0 i0 i0 
0 #FName1PC @0 @0 @626 @627 @628 i0 i1 i0 c2 *13"MyData000.dat *13"MyData000.dat i20 i20 c0 c0 
0 #DirNamePC @0 @0 @629 @630 @631 i0 i1 i0 c2 *2".\ *2".\ i80 i40 
0 #SelPC @0 @0 @632 @633 @634 i0 i1 i0 c2 i2 i1 i11 i0 
0 #NumPC @0 @0 @635 @636 @637 i0 i1 i0 c2 i0 @0 d1 d1 i0 d1.7976931348623157e+308 d1 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @638 @639 @640 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i4 i0 i0 i1 i0 i0 
0 #TimePC @0 @0 @641 @642 @643 i0 i1 i0 c2 d0 d0 i0 
0 #TimePC @0 @0 @644 @645 @646 i0 i1 i0 c2 d0 d0 i0 
0 #FName1PC @0 @0 @647 @648 @649 i0 i1 i0 c2 *12"MyScript.scr *12"MyScript.scr i20 i20 c0 c0 
0 #MnuPC @0 @0 @650 @651 @652 i0 i0 i0 c2 
0 #NumPC @0 @0 @653 @654 @655 i0 i1 i1 c2 i0 @0 d20 d20 i0 d99 d-99 i4 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @656 @657 @658 i0 i1 i1 c2 i0 @0 d760 d760 i0 d99999 d0 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @659 @660 @661 i0 i1 i1 c2 i0 @0 d50 d50 i0 d100 d0 i3 i0 i0 i1 i0 i0 
0 #NdxAirPC @0 @0 @662 @663 @664 i1 i1 i1 c2 d1.000271295918177 @0 @0 @0 @0 
0 #MnuPC @0 @0 @665 @666 @667 i0 i0 i0 c2 
0 #BoolPC @0 @0 @668 @669 @670 i0 i1 i0 c2 i1 i1 i0 
0 #BoolPC @0 @0 @671 @672 @673 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @674 @675 @676 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @677 @678 @679 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @680 @681 @682 i0 i1 i0 c2 *11"MyMasks.mas *11"MyMasks.mas i20 i20 
0 #DirNamePC @0 @0 @683 @684 @685 i0 i1 i0 c2 *2".\ *2".\ i80 i40 
0 #MnuPC @0 @0 @686 @687 @688 i0 i0 i0 c2 
0 #BoolPC @0 @0 @689 @690 @691 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @692 @693 @694 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @695 @696 @697 i0 i1 i0 c2 *10"MyFids.fid *10"MyFids.fid i20 i20 
0 #DirNamePC @0 @0 @698 @699 @700 i0 i1 i0 c2 *2".\ *2".\ i80 i40 
0 #MnuPC @0 @0 @701 @702 @703 i0 i0 i0 c2 
0 #BoolPC @0 @0 @704 @705 @706 i0 i1 i0 c2 i1 i1 i0 
0 #BoolPC @0 @0 @707 @708 @709 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @710 @711 @712 i0 i1 i0 c2 *16"MyCalMarkers.clm *16"MyCalMarkers.clm i20 i20 
0 #DirNamePC @0 @0 @713 @714 @715 i0 i1 i0 c2 *2".\ *2".\ i80 i40 
0 #MnuPC @0 @0 @716 @717 @718 i0 i0 i0 c2 
0 #BoolPC @0 @0 @719 @720 @721 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @722 @723 @724 i0 i1 i0 c2 *12"MyScript.scr *12"MyScript.scr i20 i20 
0 #MnuPC @0 @0 @725 @726 @727 i0 i0 i0 c2 
0 #SelPC @0 @0 @728 @729 @730 i0 i1 i0 c2 i9001 i0 i8 i1 
0 #SelPC @0 @0 @731 @732 @733 i0 i1 i0 c2 i5000 i1 i7 i0 
0 #SelPC @0 @0 @734 @735 @736 i0 i1 i0 c2 i5100 i1 i10 i0 
0 #SelPC @0 @0 @737 @738 @739 i0 i1 i0 c2 i2001 i1 i3 i1 
0 #SelPC @0 @0 @740 @741 @742 i0 i1 i0 c2 i5202 i1 i3 i2 
0 #SelPC @0 @0 @743 @744 @745 i0 i1 i0 c2 i5006 i0 i3 i0 
0 #NumPC @0 @0 @746 @747 @748 i0 i1 i0 c2 i0 @0 d30 d30 i0 d1.7976931348623157e+308 d10 i10 i0 i0 i1 i0 i0 
0 #MnuPC @0 @0 @749 @750 @751 i0 i0 i0 c2 
0 #SelPC @0 @0 @752 @753 @754 i0 i1 i0 c2 i0 i0 i6 i0 
0 #MnuPC @0 @0 @755 @756 @757 i0 i0 i0 c2 
0 #NumPC @0 @0 @758 @759 @760 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i7 i3 i0 i1 i0 i0 
0 #NumPC @0 @0 @761 @762 @763 i0 i1 i0 c2 i15 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @764 @765 @766 i0 i1 i0 c2 i0 @0 d1 d1 i0 d1.7976931348623157e+308 d0 i8 i6 i0 i1 i0 i0 
0 #NumPC @0 @0 @767 @768 @769 i0 i1 i0 c2 i15 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @770 @771 @772 i0 i1 i0 c2 i15 @0 d0.0050000000000000001 d0.0050000000000000001 i0 d10 d0.0035000000000000001 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @773 @774 @775 i0 i1 i0 c2 i15 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #SerNumPC @0 @0 @776 @777 @778 i0 i0 i0 c2 *0 *0 i39 i39 c0 c0 
0 #StrPC @0 @0 @779 @780 @781 i0 i0 i0 c2 *0 *0 i39 i39 
0 #SerNumPC @0 @0 @782 @783 @784 i0 i0 i0 c2 *0 *0 i39 i39 c0 c0 
0 #NumPC @0 @0 @785 @786 @787 i0 i1 i0 c2 i0 @0 d0 d0 i0 d99999999 d0 i8 i0 i0 i1 i0 i0 
0 #StrPC @0 @0 @788 @789 @790 i0 i0 i0 c2 *0 *0 i15 i15 
0 #StrPC @0 @0 @791 @792 @793 i0 i0 i0 c2 *0 *0 i81 i81 
0 #SelPC @0 @0 @794 @795 @796 i0 i1 i0 c2 i0 i0 i3 i0 
0 #BoolPC @0 @0 @797 @798 @799 i0 i1 i0 c2 i0 i0 i0 
0 #StrPC @0 @0 @800 @801 @802 i0 i0 i0 c2 *0 *0 i27 i27 
0 #StrPC @0 @0 @803 @804 @805 i0 i0 i0 c0 *0 *0 i20 i20 
0 #BoolPC @0 @0 @806 @807 @808 i0 i1 i0 c0 i1 i1 i0 
0 #MnuPC @0 @0 @809 @810 @811 i0 i0 i0 c2 
0 #ParamCell @0 @0 @812 @813 @814 i0 i0 i0 c2 
0 #MnuPC @0 @0 @815 @816 @817 i0 i0 i0 c2 
0 #SelPC @0 @0 @818 @819 @820 i0 i1 i0 c2 i2 i1 i7 i0 
0 #SelPC @0 @0 @821 @822 @823 i0 i1 i0 c2 i2 i0 i7 i0 
0 #SelPC @0 @0 @824 @825 @826 i0 i1 i0 c2 i3 i1 i7 i2 
0 #SelPC @0 @0 @827 @828 @829 i0 i1 i0 c2 i4 i0 i6 i0 
0 #SelPC @0 @0 @830 @831 @832 i0 i1 i0 c2 i3 i1 i7 i4 
0 #SelPC @0 @0 @833 @834 @835 i0 i1 i0 c2 i2 i0 i7 i0 
0 #NumPC @0 @0 @836 @837 @838 i0 i1 i1 c2 i15 @0 d6.328e-07 d6.328e-07 i0 d0.0001 d9.9999999999999995e-08 i10 i2 i0 i1 i0 i0 
0 #MousePC @0 @0 @839 @840 @841 i0 i0 i0 c0 
0 #NumPC @0 @0 @842 @843 @844 i0 i1 i0 c2 i0 @0 d1 d1 i0 d100 d0 i3 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @845 @846 @847 i0 i1 i0 c2 i0 @0 d2 d2 i0 d50 d1 i3 i0 i0 i1 i0 i0 
0 #MnuPC @0 @0 @848 @849 @850 i0 i0 i0 c2 
0 #SelPC @0 @0 @851 @852 @853 i0 i1 i0 c2 i1 i0 i14 i0 
0 #SelPC @0 @0 @854 @855 @856 i0 i1 i0 c2 i1 i0 i1 i0 
0 #SelPC @0 @0 @857 @858 @859 i0 i1 i0 c2 i1 i1 i1 i0 
0 #NumPC @0 @0 @860 @861 @862 i0 i1 i0 c2 i0 @0 d1 d1 i0 d9999 d1 i4 i0 i1 i1 i0 i0 
0 #SelPC @0 @0 @863 @864 @865 i0 i1 i0 c2 i0 i0 i4 i0 
0 #MnuPC @0 @0 @866 @867 @868 i0 i0 i0 c2 
0 #ParamCell @0 @0 @869 @870 @871 i0 i0 i0 c2 
0 #MnuPC @0 @0 @872 @873 @874 i0 i0 i0 c2 
0 #BoolPC @0 @0 @875 @876 @877 i0 i1 i0 c2 i0 i0 i0 
0 #SelPC @0 @0 @878 @879 @880 i0 i1 i0 c0 i0 i0 i10 i0 
0 #FNamePC @0 @0 @881 @882 @883 i0 i1 i0 c2 *12"MyScript.scr *12"MyScript.scr i20 i20 
0 #BoolPC @0 @0 @884 @885 @886 i0 i1 i0 c2 i0 i0 i0 
0 #SelPC @0 @0 @887 @888 @889 i0 i1 i0 c0 i5 i1 i11 i2 
0 #BoolPC @0 @0 @890 @891 @892 i0 i1 i0 c0 i1 i1 i0 
0 #SelPC @0 @0 @893 @894 @895 i0 i1 i0 c2 i1 i1 i8 i2 
0 #BoolPC @0 @0 @896 @897 @898 i0 i1 i0 c2 i0 i0 i0 
0 #SelPC @0 @0 @899 @900 @901 i0 i1 i0 c2 i3 i1 i6 i3 
0 #SelPC @0 @0 @902 @903 @904 i0 i1 i0 c2 i0 i1 i11 i0 
0 #SelPC @0 @0 @905 @906 @907 i0 i1 i0 c2 i0 i1 i24 i0 
0 #SelPC @0 @0 @908 @909 @910 i0 i1 i0 c2 i3 i1 i2 i0 
0 #NumPC @0 @0 @911 @912 @913 i0 i1 i0 c2 i115 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d0 i11 i5 i1 i1 i0 i0 
0 #NumPC @0 @0 @914 @915 @916 i0 i1 i0 c2 i15 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d0 i11 i5 i1 i1 i0 i0 
0 #NumPC @0 @0 @917 @918 @919 i0 i1 i0 c2 i115 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d0 i11 i5 i1 i1 i0 i0 
0 #NumPC @0 @0 @920 @921 @922 i0 i1 i0 c2 i15 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d0 i11 i5 i1 i1 i0 i0 
0 #SelPC @0 @0 @923 @924 @925 i0 i1 i0 c2 i1 i0 i13 i1 
0 #SelPC @0 @0 @926 @927 @928 i0 i1 i0 c2 i0 i0 i7 i0 
0 #BoolPC @0 @0 @929 @930 @931 i0 i1 i0 c2 i0 i0 i0 
0 #NumPC @0 @0 @932 @933 @934 i0 i1 i0 c2 i19 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i9 i3 i0 i1 i0 i0 
0 #NumPC @0 @0 @935 @936 @937 i0 i1 i0 c2 i19 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i9 i3 i0 i1 i0 i0 
0 #BoolPC @0 @0 @938 @939 @940 i0 i1 i0 c2 i0 i0 i0 
0 #NumPC @0 @0 @941 @942 @943 i0 i1 i0 c2 i19 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i9 i3 i0 i1 i0 i0 
0 #NumPC @0 @0 @944 @945 @946 i0 i1 i0 c2 i19 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i9 i3 i0 i1 i0 i0 
0 #BoolPC @0 @0 @947 @948 @949 i0 i1 i0 c2 i0 i0 i0 
0 #MnuPC @0 @0 @950 @951 @952 i0 i0 i0 c2 
0 #MnuPC @0 @0 @953 @954 @955 i0 i0 i0 c2 
0 #NumPC @0 @0 @956 @957 @958 i0 i1 i0 c2 i102 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i7 i1 i1 i1 i0 i0 
0 #NumPC @0 @0 @959 @960 @961 i0 i1 i0 c2 i102 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i7 i1 i1 i1 i0 i0 
0 #NumPC @0 @0 @962 @963 @964 i0 i1 i0 c2 i102 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i7 i1 i1 i1 i0 i0 
0 #NumPC @0 @0 @965 @966 @967 i0 i1 i0 c2 i0 @0 d0 d0 i0 d100 d0 i5 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @968 @969 @970 i0 i1 i0 c2 i0 @0 d0 d0 i0 d100 d0 i5 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @971 @972 @973 i0 i1 i0 c2 i0 @0 d0 d0 i0 d100 d0 i5 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @974 @975 @976 i0 i1 i0 c2 i102 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i7 i1 i1 i1 i0 i0 
0 #NumPC @0 @0 @977 @978 @979 i0 i1 i0 c2 i102 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i7 i1 i1 i1 i0 i0 
0 #SelPC @0 @0 @980 @981 @982 i0 i1 i0 c2 i1 i1 i6 i0 
0 #NumPC @0 @0 @983 @984 @985 i0 i1 i0 c2 i0 @0 d10 d10 i0 d100 d1.0000000000000001e-05 i5 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @986 @987 @988 i0 i1 i0 c2 i0 @0 d50 d50 i0 d100 d1.0000000000000001e-05 i5 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @989 @990 @991 i0 i1 i0 c2 i0 @0 d90 d90 i0 d100 d1.0000000000000001e-05 i5 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @992 @993 @994 i0 i1 i0 c2 i0 @0 d90 d90 i0 d100 d1.0000000000000001e-05 i5 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @995 @996 @997 i0 i1 i0 c2 i0 @0 d10 d10 i0 d100 d1.0000000000000001e-05 i5 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @998 @999 @1000 i0 i1 i0 c2 i0 @0 d0.62524199999999996 d0.62524199999999996 i0 d1.7976931348623157e+308 d0 i9 i6 i0 i1 i0 i0 
0 #BoolPC @0 @0 @1001 @1002 @1003 i0 i1 i0 c2 i0 i0 i0 
0 #SelPC @0 @0 @1004 @1005 @1006 i0 i1 i0 c2 i3 i1 i6 i3 
0 #SelPC @0 @0 @1007 @1008 @1009 i0 i1 i0 c2 i0 i1 i11 i0 
0 #SelPC @0 @0 @1010 @1011 @1012 i0 i1 i0 c2 i0 i1 i24 i0 
0 #SelPC @0 @0 @1013 @1014 @1015 i0 i1 i0 c2 i3 i1 i2 i0 
0 #NumPC @0 @0 @1016 @1017 @1018 i0 i1 i0 c2 i115 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d0 i11 i5 i1 i1 i0 i0 
0 #NumPC @0 @0 @1019 @1020 @1021 i0 i1 i0 c2 i15 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d0 i11 i5 i1 i1 i0 i0 
0 #NumPC @0 @0 @1022 @1023 @1024 i0 i1 i0 c2 i115 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d0 i11 i5 i1 i1 i0 i0 
0 #NumPC @0 @0 @1025 @1026 @1027 i0 i1 i0 c2 i15 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d0 i11 i5 i1 i1 i0 i0 
0 #SelPC @0 @0 @1028 @1029 @1030 i0 i1 i0 c2 i1 i0 i13 i1 
0 #SelPC @0 @0 @1031 @1032 @1033 i0 i1 i0 c2 i0 i0 i7 i0 
0 #BoolPC @0 @0 @1034 @1035 @1036 i0 i1 i0 c2 i0 i0 i0 
0 #NumPC @0 @0 @1037 @1038 @1039 i0 i1 i0 c2 i19 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i9 i3 i0 i1 i0 i0 
0 #NumPC @0 @0 @1040 @1041 @1042 i0 i1 i0 c2 i19 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i9 i3 i0 i1 i0 i0 
0 #BoolPC @0 @0 @1043 @1044 @1045 i0 i1 i0 c2 i0 i0 i0 
0 #NumPC @0 @0 @1046 @1047 @1048 i0 i1 i0 c2 i19 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i9 i3 i0 i1 i0 i0 
0 #NumPC @0 @0 @1049 @1050 @1051 i0 i1 i0 c2 i19 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i9 i3 i0 i1 i0 i0 
0 #BoolPC @0 @0 @1052 @1053 @1054 i0 i1 i0 c2 i0 i0 i0 
0 #MnuPC @0 @0 @1055 @1056 @1057 i0 i0 i0 c2 
0 #MnuPC @0 @0 @1058 @1059 @1060 i0 i0 i0 c2 
0 #NumPC @0 @0 @1061 @1062 @1063 i0 i1 i0 c2 i102 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i7 i1 i1 i1 i0 i0 
0 #NumPC @0 @0 @1064 @1065 @1066 i0 i1 i0 c2 i102 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i7 i1 i1 i1 i0 i0 
0 #NumPC @0 @0 @1067 @1068 @1069 i0 i1 i0 c2 i102 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i7 i1 i1 i1 i0 i0 
0 #NumPC @0 @0 @1070 @1071 @1072 i0 i1 i0 c2 i0 @0 d0 d0 i0 d100 d0 i5 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @1073 @1074 @1075 i0 i1 i0 c2 i0 @0 d0 d0 i0 d100 d0 i5 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @1076 @1077 @1078 i0 i1 i0 c2 i0 @0 d0 d0 i0 d100 d0 i5 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @1079 @1080 @1081 i0 i1 i0 c2 i102 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i7 i1 i1 i1 i0 i0 
0 #NumPC @0 @0 @1082 @1083 @1084 i0 i1 i0 c2 i102 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i7 i1 i1 i1 i0 i0 
0 #SelPC @0 @0 @1085 @1086 @1087 i0 i1 i0 c2 i1 i1 i6 i0 
0 #NumPC @0 @0 @1088 @1089 @1090 i0 i1 i0 c2 i0 @0 d10 d10 i0 d100 d1.0000000000000001e-05 i5 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @1091 @1092 @1093 i0 i1 i0 c2 i0 @0 d50 d50 i0 d100 d1.0000000000000001e-05 i5 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @1094 @1095 @1096 i0 i1 i0 c2 i0 @0 d90 d90 i0 d100 d1.0000000000000001e-05 i5 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @1097 @1098 @1099 i0 i1 i0 c2 i0 @0 d90 d90 i0 d100 d1.0000000000000001e-05 i5 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @1100 @1101 @1102 i0 i1 i0 c2 i0 @0 d10 d10 i0 d100 d1.0000000000000001e-05 i5 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @1103 @1104 @1105 i0 i1 i0 c2 i0 @0 d0.62524199999999996 d0.62524199999999996 i0 d1.7976931348623157e+308 d0 i9 i6 i0 i1 i0 i0 
0 #SelPC @0 @0 @1106 @1107 @1108 i0 i1 i0 c2 i0 i1 i7 i0 
0 #NumPC @0 @0 @1109 @1110 @1111 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i0 i0 i1 i0 i0 
0 #CharString i3 *3"APP 
8 #OrdCltn @1112 i0 i8 
0 #CharString i12 *12"APP/D_PH_MAT 
4 #OrdCltn @1113 i0 i3 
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
0 #CharString i6 *6"Type:  
0 #CharString i6 *6"P_TYPE 
0 #CharString i17 *17"APP/P_SPEC/P_TYPE 
0 #CharString i8 *8"Rotate:  
0 #CharString i5 *5"P_ROT 
0 #CharString i16 *16"APP/P_SPEC/P_ROT 
0 #CharString i9 *9"Surface:  
0 #CharString i6 *6"P_SURF 
0 #CharString i17 *17"APP/P_SPEC/P_SURF 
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
0 #CharString i7 *7"Remove: 
0 #CharString i15 *15"P_REM_SURF_TYPE 
0 #CharString i28 *28"APP/D_PH_MAT/P_REM_SURF_TYPE 
0 #CharString i10 *10"Normalize: 
0 #CharString i8 *8"P_NORMAL 
0 #CharString i20 *20"APP/D_V_SLC/P_NORMAL 
0 #CharString i7 *7"Remove: 
0 #CharString i5 *5"P_REM 
0 #CharString i17 *17"APP/D_V_SLC/P_REM 
0 #CharString i7 *7"Filter: 
0 #CharString i8 *8"P_FILTER 
0 #CharString i20 *20"APP/D_V_SLC/P_FILTER 
0 #CharString i12 *12"Filter Type: 
0 #CharString i13 *13"P_FILTER_TYPE 
0 #CharString i25 *25"APP/D_V_SLC/P_FILTER_TYPE 
0 #CharString i19 *19"Filter Window Size: 
0 #CharString i13 *13"P_FILTER_SIZE 
0 #CharString i25 *25"APP/D_V_SLC/P_FILTER_SIZE 
0 #CharString i16 *16"Filter Low Freq: 
0 #CharString i13 *13"P_CUTOFF_FREQ 
0 #CharString i25 *25"APP/D_V_SLC/P_CUTOFF_FREQ 
0 #CharString i19 *19"Filter Low Wavelen: 
0 #CharString i13 *13"P_CUTOFF_WAVE 
0 #CharString i25 *25"APP/D_V_SLC/P_CUTOFF_WAVE 
0 #CharString i17 *17"Filter High Freq: 
0 #CharString i16 *16"P_HI_CUTOFF_FREQ 
0 #CharString i28 *28"APP/D_V_SLC/P_HI_CUTOFF_FREQ 
0 #CharString i20 *20"Filter High Wavelen: 
0 #CharString i16 *16"P_HI_CUTOFF_WAVE 
0 #CharString i28 *28"APP/D_V_SLC/P_HI_CUTOFF_WAVE 
0 #CharString i4 *4"Fit: 
0 #CharString i5 *5"P_FIT 
0 #CharString i17 *17"APP/D_V_SLC/P_FIT 
0 #CharString i10 *10"Line Type: 
0 #CharString i15 *15"P_LINE_FIT_TYPE 
0 #CharString i27 *27"APP/D_V_SLC/P_LINE_FIT_TYPE 
0 #CharString i12 *12"Use Ref Pts: 
0 #CharString i9 *9"P_USE_REF 
0 #CharString i21 *21"APP/D_V_SLC/P_USE_REF 
0 #CharString i9 *9"Ref Pt 1: 
0 #CharString i9 *9"P_REF_PT1 
0 #CharString i21 *21"APP/D_V_SLC/P_REF_PT1 
0 #CharString i9 *9"Ref Pt 2: 
0 #CharString i9 *9"P_REF_PT2 
0 #CharString i21 *21"APP/D_V_SLC/P_REF_PT2 
0 #CharString i12 *12"Use Tst Pts: 
0 #CharString i9 *9"P_USE_TST 
0 #CharString i21 *21"APP/D_V_SLC/P_USE_TST 
0 #CharString i9 *9"Tst Pt 1: 
0 #CharString i9 *9"P_TST_PT1 
0 #CharString i21 *21"APP/D_V_SLC/P_TST_PT1 
0 #CharString i9 *9"Tst Pt 2: 
0 #CharString i9 *9"P_TST_PT2 
0 #CharString i21 *21"APP/D_V_SLC/P_TST_PT2 
0 #CharString i25 *25"Linear Interpolate Slice: 
0 #CharString i26 *26"P_LINEAR_INTERPOLATE_SLICE 
0 #CharString i38 *38"APP/D_V_SLC/P_LINEAR_INTERPOLATE_SLICE 
0 #CharString i13 *13"Bearing Ratio 
0 #CharString i12 *12"P_BEAR_RATIO 
0 #CharString i24 *24"APP/D_V_SLC/P_BEAR_RATIO 
0 #CharString i2 *2"Tp 
0 #CharString i4 *4"P_TP 
0 #CharString i29 *29"APP/D_V_SLC/P_BEAR_RATIO/P_TP 
0 #CharString i11 *11"tp1 Height: 
0 #CharString i12 *12"P_TP1_HEIGHT 
0 #CharString i42 *42"APP/D_V_SLC/P_BEAR_RATIO/P_TP/P_TP1_HEIGHT 
0 #CharString i11 *11"tp2 Height: 
0 #CharString i12 *12"P_TP2_HEIGHT 
0 #CharString i42 *42"APP/D_V_SLC/P_BEAR_RATIO/P_TP/P_TP2_HEIGHT 
0 #CharString i11 *11"tp3 Height: 
0 #CharString i12 *12"P_TP3_HEIGHT 
0 #CharString i42 *42"APP/D_V_SLC/P_BEAR_RATIO/P_TP/P_TP3_HEIGHT 
0 #CharString i15 *15"tp1 Offset (%): 
0 #CharString i16 *16"P_TP1_OFFSET_PCT 
0 #CharString i46 *46"APP/D_V_SLC/P_BEAR_RATIO/P_TP/P_TP1_OFFSET_PCT 
0 #CharString i15 *15"tp2 Offset (%): 
0 #CharString i16 *16"P_TP2_OFFSET_PCT 
0 #CharString i46 *46"APP/D_V_SLC/P_BEAR_RATIO/P_TP/P_TP2_OFFSET_PCT 
0 #CharString i15 *15"tp3 Offset (%): 
0 #CharString i16 *16"P_TP3_OFFSET_PCT 
0 #CharString i46 *46"APP/D_V_SLC/P_BEAR_RATIO/P_TP/P_TP3_OFFSET_PCT 
0 #CharString i16 *16"Upper tp Height: 
0 #CharString i17 *17"P_UPPER_TP_HEIGHT 
0 #CharString i47 *47"APP/D_V_SLC/P_BEAR_RATIO/P_TP/P_UPPER_TP_HEIGHT 
0 #CharString i16 *16"Lower tp Height: 
0 #CharString i17 *17"P_LOWER_TP_HEIGHT 
0 #CharString i47 *47"APP/D_V_SLC/P_BEAR_RATIO/P_TP/P_LOWER_TP_HEIGHT 
0 #CharString i13 *13"tp Reference: 
0 #CharString i14 *14"P_TP_REFERENCE 
0 #CharString i44 *44"APP/D_V_SLC/P_BEAR_RATIO/P_TP/P_TP_REFERENCE 
0 #CharString i8 *8"tp1 (%): 
0 #CharString i9 *9"P_TP1_PCT 
0 #CharString i39 *39"APP/D_V_SLC/P_BEAR_RATIO/P_TP/P_TP1_PCT 
0 #CharString i8 *8"tp2 (%): 
0 #CharString i9 *9"P_TP2_PCT 
0 #CharString i39 *39"APP/D_V_SLC/P_BEAR_RATIO/P_TP/P_TP2_PCT 
0 #CharString i8 *8"tp3 (%): 
0 #CharString i9 *9"P_TP3_PCT 
0 #CharString i39 *39"APP/D_V_SLC/P_BEAR_RATIO/P_TP/P_TP3_PCT 
0 #CharString i13 *13"Upper tp (%): 
0 #CharString i14 *14"P_UPPER_TP_PCT 
0 #CharString i44 *44"APP/D_V_SLC/P_BEAR_RATIO/P_TP/P_UPPER_TP_PCT 
0 #CharString i13 *13"Lower tp (%): 
0 #CharString i14 *14"P_LOWER_TP_PCT 
0 #CharString i44 *44"APP/D_V_SLC/P_BEAR_RATIO/P_TP/P_LOWER_TP_PCT 
0 #CharString i15 *15"Spline Tension: 
0 #CharString i16 *16"P_SPLINE_TENSION 
0 #CharString i28 *28"APP/D_V_SLC/P_SPLINE_TENSION 
0 #CharString i10 *10"Normalize: 
0 #CharString i8 *8"P_NORMAL 
0 #CharString i20 *20"APP/D_H_SLC/P_NORMAL 
0 #CharString i7 *7"Remove: 
0 #CharString i5 *5"P_REM 
0 #CharString i17 *17"APP/D_H_SLC/P_REM 
0 #CharString i7 *7"Filter: 
0 #CharString i8 *8"P_FILTER 
0 #CharString i20 *20"APP/D_H_SLC/P_FILTER 
0 #CharString i12 *12"Filter Type: 
0 #CharString i13 *13"P_FILTER_TYPE 
0 #CharString i25 *25"APP/D_H_SLC/P_FILTER_TYPE 
0 #CharString i19 *19"Filter Window Size: 
0 #CharString i13 *13"P_FILTER_SIZE 
0 #CharString i25 *25"APP/D_H_SLC/P_FILTER_SIZE 
0 #CharString i16 *16"Filter Low Freq: 
0 #CharString i13 *13"P_CUTOFF_FREQ 
0 #CharString i25 *25"APP/D_H_SLC/P_CUTOFF_FREQ 
0 #CharString i19 *19"Filter Low Wavelen: 
0 #CharString i13 *13"P_CUTOFF_WAVE 
0 #CharString i25 *25"APP/D_H_SLC/P_CUTOFF_WAVE 
0 #CharString i17 *17"Filter High Freq: 
0 #CharString i16 *16"P_HI_CUTOFF_FREQ 
0 #CharString i28 *28"APP/D_H_SLC/P_HI_CUTOFF_FREQ 
0 #CharString i20 *20"Filter High Wavelen: 
0 #CharString i16 *16"P_HI_CUTOFF_WAVE 
0 #CharString i28 *28"APP/D_H_SLC/P_HI_CUTOFF_WAVE 
0 #CharString i4 *4"Fit: 
0 #CharString i5 *5"P_FIT 
0 #CharString i17 *17"APP/D_H_SLC/P_FIT 
0 #CharString i10 *10"Line Type: 
0 #CharString i15 *15"P_LINE_FIT_TYPE 
0 #CharString i27 *27"APP/D_H_SLC/P_LINE_FIT_TYPE 
0 #CharString i12 *12"Use Ref Pts: 
0 #CharString i9 *9"P_USE_REF 
0 #CharString i21 *21"APP/D_H_SLC/P_USE_REF 
0 #CharString i9 *9"Ref Pt 1: 
0 #CharString i9 *9"P_REF_PT1 
0 #CharString i21 *21"APP/D_H_SLC/P_REF_PT1 
0 #CharString i9 *9"Ref Pt 2: 
0 #CharString i9 *9"P_REF_PT2 
0 #CharString i21 *21"APP/D_H_SLC/P_REF_PT2 
0 #CharString i12 *12"Use Tst Pts: 
0 #CharString i9 *9"P_USE_TST 
0 #CharString i21 *21"APP/D_H_SLC/P_USE_TST 
0 #CharString i9 *9"Tst Pt 1: 
0 #CharString i9 *9"P_TST_PT1 
0 #CharString i21 *21"APP/D_H_SLC/P_TST_PT1 
0 #CharString i9 *9"Tst Pt 2: 
0 #CharString i9 *9"P_TST_PT2 
0 #CharString i21 *21"APP/D_H_SLC/P_TST_PT2 
0 #CharString i25 *25"Linear Interpolate Slice: 
0 #CharString i26 *26"P_LINEAR_INTERPOLATE_SLICE 
0 #CharString i38 *38"APP/D_H_SLC/P_LINEAR_INTERPOLATE_SLICE 
0 #CharString i13 *13"Bearing Ratio 
0 #CharString i12 *12"P_BEAR_RATIO 
0 #CharString i24 *24"APP/D_H_SLC/P_BEAR_RATIO 
0 #CharString i2 *2"Tp 
0 #CharString i4 *4"P_TP 
0 #CharString i29 *29"APP/D_H_SLC/P_BEAR_RATIO/P_TP 
0 #CharString i11 *11"tp1 Height: 
0 #CharString i12 *12"P_TP1_HEIGHT 
0 #CharString i42 *42"APP/D_H_SLC/P_BEAR_RATIO/P_TP/P_TP1_HEIGHT 
0 #CharString i11 *11"tp2 Height: 
0 #CharString i12 *12"P_TP2_HEIGHT 
0 #CharString i42 *42"APP/D_H_SLC/P_BEAR_RATIO/P_TP/P_TP2_HEIGHT 
0 #CharString i11 *11"tp3 Height: 
0 #CharString i12 *12"P_TP3_HEIGHT 
0 #CharString i42 *42"APP/D_H_SLC/P_BEAR_RATIO/P_TP/P_TP3_HEIGHT 
0 #CharString i15 *15"tp1 Offset (%): 
0 #CharString i16 *16"P_TP1_OFFSET_PCT 
0 #CharString i46 *46"APP/D_H_SLC/P_BEAR_RATIO/P_TP/P_TP1_OFFSET_PCT 
0 #CharString i15 *15"tp2 Offset (%): 
0 #CharString i16 *16"P_TP2_OFFSET_PCT 
0 #CharString i46 *46"APP/D_H_SLC/P_BEAR_RATIO/P_TP/P_TP2_OFFSET_PCT 
0 #CharString i15 *15"tp3 Offset (%): 
0 #CharString i16 *16"P_TP3_OFFSET_PCT 
0 #CharString i46 *46"APP/D_H_SLC/P_BEAR_RATIO/P_TP/P_TP3_OFFSET_PCT 
0 #CharString i16 *16"Upper tp Height: 
0 #CharString i17 *17"P_UPPER_TP_HEIGHT 
0 #CharString i47 *47"APP/D_H_SLC/P_BEAR_RATIO/P_TP/P_UPPER_TP_HEIGHT 
0 #CharString i16 *16"Lower tp Height: 
0 #CharString i17 *17"P_LOWER_TP_HEIGHT 
0 #CharString i47 *47"APP/D_H_SLC/P_BEAR_RATIO/P_TP/P_LOWER_TP_HEIGHT 
0 #CharString i13 *13"tp Reference: 
0 #CharString i14 *14"P_TP_REFERENCE 
0 #CharString i44 *44"APP/D_H_SLC/P_BEAR_RATIO/P_TP/P_TP_REFERENCE 
0 #CharString i8 *8"tp1 (%): 
0 #CharString i9 *9"P_TP1_PCT 
0 #CharString i39 *39"APP/D_H_SLC/P_BEAR_RATIO/P_TP/P_TP1_PCT 
0 #CharString i8 *8"tp2 (%): 
0 #CharString i9 *9"P_TP2_PCT 
0 #CharString i39 *39"APP/D_H_SLC/P_BEAR_RATIO/P_TP/P_TP2_PCT 
0 #CharString i8 *8"tp3 (%): 
0 #CharString i9 *9"P_TP3_PCT 
0 #CharString i39 *39"APP/D_H_SLC/P_BEAR_RATIO/P_TP/P_TP3_PCT 
0 #CharString i13 *13"Upper tp (%): 
0 #CharString i14 *14"P_UPPER_TP_PCT 
0 #CharString i44 *44"APP/D_H_SLC/P_BEAR_RATIO/P_TP/P_UPPER_TP_PCT 
0 #CharString i13 *13"Lower tp (%): 
0 #CharString i14 *14"P_LOWER_TP_PCT 
0 #CharString i44 *44"APP/D_H_SLC/P_BEAR_RATIO/P_TP/P_LOWER_TP_PCT 
0 #CharString i15 *15"Spline Tension: 
0 #CharString i16 *16"P_SPLINE_TENSION 
0 #CharString i28 *28"APP/D_H_SLC/P_SPLINE_TENSION 
0 #CharString i11 *11"Auto Store: 
0 #CharString i21 *21"P_AUTO_SAVE_PROC_DATA 
0 #CharString i35 *35"APP/D_PROCESS/P_AUTO_SAVE_PROC_DATA 
0 #CharString i12 *12"Window Size: 
0 #CharString i20 *20"P_RSLTS_MEM_WNDW_SIZ 
0 #CharString i34 *34"APP/D_PROCESS/P_RSLTS_MEM_WNDW_SIZ 
8 #IdArray i8 $0 @1114 @1115 @1116 @1117 @1118 @1119 @1120 @1121 
4 #IdArray i4 $0 @1122 @1123 @1124 @0 
0 #ActVwCfg @1 @0 @1125 @6 @0 l1966150 l2147450879 i0 i1 *7"MEASURE *16"Courier New(-16) i0 i2 *0 
0 #ActVwCfg @1 @0 @1126 @6 @0 l1966180 l2147450879 i0 i1 *9"Save Data *16"Courier New(-16) i0 i2 *0 
0 #ActVwCfg @1 @0 @1127 @6 @0 l1966210 l2147450879 i0 i1 *5"A + B *16"Courier New(-16) i0 i2 *0 
0 #ActVwCfg @1 @0 @1128 @6 @0 l1966240 l2147450879 i0 i1 *5"A + C *16"Courier New(-16) i0 i2 *0 
0 #ActVwCfg @1 @0 @1129 @6 @0 l1966270 l2147450879 i0 i1 *5"B + C *16"Courier New(-16) i0 i2 *0 
0 #ActVwCfg @1 @0 @1130 @6 @0 l1966300 l2147450879 i0 i1 *5"BR/CR *16"Courier New(-16) i0 i2 *0 
0 #ActVwCfg @1 @0 @1131 @6 @0 l1966330 l2147450879 i0 i1 *9"Calculate *16"Courier New(-16) i0 i2 *0 
0 #ActVwCfg @1 @0 @1132 @6 @0 l1966360 l2147450879 i0 i1 *5"Clear *16"Courier New(-16) i0 i2 *0 
0 #FcPlotVwCfg @1 @0 @1133 @7 @0 l13893694 l40632548 i0 i1 *11"Filled Plot *11"Filled Plot *0 *0" l2147450879 l2147450879 l2147450879 i0 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 @1134 @1135 @1136 i2 i0 c0 i1 c0 d0 d0 i0 i0 @1137 f50 f50 f50 f50 c0 i0 d0 i0 d0 
0 #HtNumVwCfg @1 @0 @1138 @7 @0 l58982490 l2147450879 i0 i1 *2"PV *16"Courier New(-16) i3 i2 @1139 @1140 @0 i10 i2 c102 c1 c0 c0 d0 d0 @1141 @0 i1 c3 i16 i17 i23 
0 #HtNumVwCfg @1 @0 @1142 @7 @0 l58982540 l2147450879 i0 i1 *3"rms *16"Courier New(-16) i3 i2 @1143 @1144 @0 i10 i2 c102 c1 c0 c0 d0 d0 @1145 @0 i1 c3 i16 i17 i23 
0 #CharString i13 *13"APP/B_MEASURE 
0 #CharString i15 *15"APP/B_SAVE_DATA 
0 #CharString i12 *12"APP/B_MEAS_1 
0 #CharString i12 *12"APP/B_MEAS_2 
0 #CharString i12 *12"APP/B_MEAS_3 
0 #CharString i12 *12"APP/B_MEAS_4 
0 #CharString i10 *10"APP/B_CALC 
0 #CharString i11 *11"APP/B_CLEAR 
0 #CharString i22 *22"APP/D_PH_MAT/D_FC_PLOT 
0 #FcCntrlPnlCfg @1 @0 @0 @0 @0 l2147450879 l2147450879 i1 i1 *11"Filled Plot *9"StdIconVw *0 *0" l2147450879 l2147450879 l2147450879 i1 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 
0 #LtUnitsMgr @0 i2 i0 i14 i12 i0 i0 i0 i101 i0 i0 i0 i0 
0 #HtUnitsMgr @0 i3 i0 i16 i17 i23 i0 i0 i0 i0 i0 i0 i0 
0 #OrdCltn @0 i0 i0 
0 #CharString i27 *27"APP/D_PH_MAT/D_PV_ATTR/D_PV 
0 #LimitsMgr d0 d0 d0 d0 d0 i0 i0 i0 i0 i0 i1 i1 i102 @0 
0 #ScalarLinMapMgr @0 i102 i0 i1 d1.7976931348623157e+308 d1.7976931348623157e+308 
0 #QDasRsltDataMgr i17 @0 d0 i0 d0 i0 d0 i0 d0 i0 
0 #CharString i18 *18"APP/D_PH_MAT/D_RMS 
0 #LimitsMgr d0 d0 d0 d0 d0 i0 i0 i0 i0 i0 i1 i1 i102 @0 
0 #ScalarLinMapMgr @0 i102 i0 i1 d1.7976931348623157e+308 d1.7976931348623157e+308 
0 #QDasRsltDataMgr i17 @0 d0 i0 d0 i0 d0 i0 d0 i0 
