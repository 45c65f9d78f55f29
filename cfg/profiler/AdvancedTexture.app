#AsciiFiler i3 
0 #AppVwCfg @0 @0 @0 @0 @2 l524296 l65536700 i0 i1 *0 *0 *0 *0 l2147450879 l2147450879 l2147450879 i0 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 *19"AdvancedTexture.app i1 @3 *10"AdvTextApp i0 *0 *0 
4 #OrdCltn @4 i0 i4 
512 #OrdCltn @5 i0 i327 
4 #IdArray i4 $0 @6 @7 @8 @9 
512 #IdArray i512 $0 @10 @11 @12 @13 @14 @15 @16 @17 @18 @19 @20 @21 @22 @23 @24 @25 @26 @27 @28 @29 @30 @31 @32 @33 @34 @35 @36 @37 @38 @39 @40 @41 @42 @43 @44 @45 @46 @47 @48 @49 @50 @51 @52 @53 @54 @55 @56 @57 @58 @59 @60 @61 @62 @63 @64 @65 @66 @67 @68 @69 @70 @71 @72 @73 @74 @75 @76 @77 @78 @79 @80 @81 @82 @83 @84 @85 @86 @87 @88 @89 @90 @91 @92 @93 @94 @95 @96 @97 @98 @99 @100 @101 @102 @103 @104 @105 @106 @107 @108 @109 @110 @111 @112 @113 @114 @115 @116 @117 @118 @119 @120 @121 @122 @123 @124 @125 @126 @127 @128 @129 @130 @131 @132 @133 @134 @135 @136 @137 @138 @139 @140 @141 @142 @143 @144 @145 @146 @147 @148 @149 @150 @151 @152 @153 @154 @155 @156 @157 @158 @159 @160 @161 @162 @163 @164 @165 @166 @167 @168 @169 @170 @171 @172 @173 @174 @175 @176 @177 @178 @179 @180 @181 @182 @183 @184 @185 @186 @187 @188 @189 @190 @191 @192 @193 @194 @195 @196 @197 @198 @199 @200 @201 @202 @203 @204 @205 @206 @207 @208 @209 @210 @211 @212 @213 @214 @215 @216 @217 @218 @219 @220 @221 @222 @223 @224 @225 @226 @227 @228 @229 @230 @231 @232 @233 @234 @235 @236 @237 @238 @239 @240 @241 @242 @243 @244 @245 @246 @247 @248 @249 @250 @251 @252 @253 @254 @255 @256 @257 @258 @259 @260 @261 @262 @263 @264 @265 @266 @267 @268 @269 @270 @271 @272 @273 @274 @275 @276 @277 @278 @279 @280 @281 @282 @283 @284 @285 @286 @287 @288 @289 @290 @291 @292 @293 @294 @295 @296 @297 @298 @299 @300 @301 @302 @303 @304 @305 @306 @307 @308 @309 @310 @311 @312 @313 @314 @315 @316 @317 @318 @319 @320 @321 @322 @323 @324 @325 @326 @327 @328 @329 @330 @331 @332 @333 @334 @335 @336 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 
0 #PanelButtonVwCfg @1 @0 @337 @1 @0 l2147450879 l2147450879 i0 i1 *0" *16"Courier New(-16) i0 i2 @0 @0 *0 *0 *0 *0 c2 i0 i0 
0 #ParamVwCfg @1 @0 @338 @1 @339 l655390 l11796640 i0 i1 *8"Controls *8"Controls *0 *0" l2147450879 l2147450879 l2147450879 i0 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 
0 #DataVwCfg @1 @0 @340 @1 @341 l13107230 l51118490 i0 i1 *22"Roughness/Waviness Map *22"Roughness/Waviness Map *0 *0" l2147450879 l2147450879 l2147450879 i0 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 
0 #DataVwCfg @1 @0 @342 @1 @343 l13107650 l51118300 i0 i1 *26"Roughness/Waviness Profile *26"Roughness/Waviness Profile *0 *0" l2147450879 l2147450879 l2147450879 i0 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 
0 #MnuPC @0 @0 @344 @345 @346 i0 i0 i0 c2 
0 #SelPC @0 @0 @347 @348 @349 i0 i1 i1 c2 i-1 i1 i30 i0 
0 #SelPC @0 @0 @350 @351 @352 i0 i1 i0 c2 i0 i1 i16 i0 
0 #SelPC @0 @0 @353 @354 @355 i0 i0 i0 c2 i-1 i1 i4 i-1 
0 #NumPC @0 @0 @356 @357 @358 i0 i0 i0 c2 i0 @0 d0 d0 i0 d100 d0 i10 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @359 @360 @361 i0 i1 i0 c2 i1 i1 i2 i0 
0 #SelPC @0 @0 @362 @363 @364 i0 i1 i1 c2 i1 i0 i3 i0 
0 #SelPC @0 @0 @365 @366 @367 i0 i0 i0 c2 i-1 i1 i0 i-1 
0 #BoolPC @0 @0 @368 @369 @370 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @371 @372 @373 i0 i1 i0 c2 i0 i0 i0 
0 #NumPC @0 @0 @374 @375 @376 i0 i1 i0 c2 i0 @0 d0.5 d0.5 i0 d10 d0.125 i5 i3 i0 i1 i0 i0 
0 #NumPC @0 @0 @377 @378 @379 i0 i1 i1 c2 i15 @0 d6.4800000000000009e-07 d6.4800000000000009e-07 i0 d0.0001 d9.9999999999999995e-08 i10 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @380 @381 @382 i0 i1 i1 c2 i15 @0 d6.328e-07 d6.328e-07 i0 d0.0001 d9.9999999999999995e-08 i10 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @383 @384 @385 i0 i1 i1 c2 i15 @0 d6.328e-07 d6.328e-07 i0 d0.0001 d9.9999999999999995e-08 i10 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @386 @387 @388 i0 i1 i1 c2 i15 @0 d6.328e-07 d6.328e-07 i0 d0.0001 d9.9999999999999995e-08 i10 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @389 @390 @391 i0 i1 i1 c2 i15 @0 d6.328e-07 d6.328e-07 i0 d0.0001 d9.9999999999999995e-08 i10 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @392 @393 @394 i0 i1 i1 c2 i15 @0 d2.5000000000000004e-07 d2.5000000000000004e-07 i0 d9.9999999999999995e-07 d0 i10 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @395 @396 @397 i0 i1 i1 c2 i15 @0 d0 d0 i0 d9.9999999999999995e-07 d0 i10 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @398 @399 @400 i0 i1 i1 c2 i15 @0 d0 d0 i0 d9.9999999999999995e-07 d0 i10 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @401 @402 @403 i0 i1 i1 c2 i15 @0 d0 d0 i0 d9.9999999999999995e-07 d0 i10 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @404 @405 @406 i0 i1 i1 c2 i15 @0 d0 d0 i0 d9.9999999999999995e-07 d0 i10 i4 i0 i1 i0 i0 
0 #StrPC @0 @0 @407 @408 @409 i1 i1 i0 c2 *0" *0" i11 i11 
0 #StrPC @0 @0 @410 @411 @412 i1 i1 i0 c2 *0" *0" i11 i11 
0 #MnuPC @0 @0 @413 @414 @415 i0 i0 i0 c2 
0 #SelPC @0 @0 @416 @417 @418 i0 i1 i0 c2 i0 i1 i6 i0 
0 #SelPC @0 @0 @419 @420 @421 i0 i1 i0 c2 i0 i1 i14 i0 
0 #SelPC @0 @0 @422 @423 @424 i0 i1 i0 c2 i1 i1 i8 i0 
0 #SelPC @0 @0 @425 @426 @427 i0 i1 i0 c2 i-1 i1 i29 i0 
0 #BoolPC @0 @0 @428 @429 @430 i0 i1 i0 c2 i1 i1 i0 
0 #NumPC @0 @0 @431 @432 @433 i0 i1 i0 c2 i18 @0 d1000 d1000 i0 d20000 d75 i4 i0 i0 i1 i0 i0 
0 #StrPC @0 @0 @434 @435 @436 i0 i1 i1 c2 *0" *0" i7 i7 
0 #BoolPC @0 @0 @437 @438 @439 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @440 @441 @442 i0 i1 i0 c2 i1 i1 i0 
0 #NumPC @0 @0 @443 @444 @445 i0 i1 i0 c2 i0 @0 d0 d0 i0 d62 d0 i2 i0 i0 i0 i0 i0 
0 #BoolPC @0 @0 @446 @447 @448 i0 i1 i0 c2 i1 i1 i0 
0 #SelPC @0 @0 @449 @450 @451 i0 i1 i0 c2 i1 i0 i19 i0 
0 #SelPC @0 @0 @452 @453 @454 i0 i1 i0 c2 i1 i1 i6 i0 
0 #BoolPC @0 @0 @455 @456 @457 i0 i1 i0 c2 i0 i0 i0 
0 #NumPC @0 @0 @458 @459 @460 i0 i1 i0 c0 i0 @0 d-1 d-1 i0 d15 d-1 i3 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @461 @462 @463 i0 i1 i0 c2 i0 i0 i4 i0 
0 #NumPC @0 @0 @464 @465 @466 i0 i1 i0 c2 i0 @0 d50 d50 i0 d255 d0 i3 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @467 @468 @469 i0 i1 i0 c2 i0 @0 d80.392156862745097 d80.392156862745097 i0 d100 d0 i5 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @470 @471 @472 i0 i1 i0 c2 i0 @0 d0 d0 i0 d10 d0 i4 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @473 @474 @475 i0 i1 i0 c2 i0 @0 d0.20000000000000001 d0.20000000000000001 i0 d1 d0 i4 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @476 @477 @478 i0 i1 i0 c2 i0 @0 d4 d4 i0 d1.7976931348623157e+308 d0 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @479 @480 @481 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @482 @483 @484 i0 i1 i0 c2 i0 @0 d50 d50 i0 d255 d0 i3 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @485 @486 @487 i0 i1 i0 c2 i0 @0 d80.392156862745097 d80.392156862745097 i0 d100 d0 i5 i1 i0 i1 i0 i0 
0 #BoolPC @0 @0 @488 @489 @490 i0 i1 i0 c2 i1 i1 i0 
0 #NumPC @0 @0 @491 @492 @493 i0 i1 i1 c2 i0 @0 d0 d0 i0 d4095 d0 i5 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @494 @495 @496 i0 i1 i0 c2 i0 @0 d1 d1 i0 d2 d0.125 i5 i3 i0 i1 i0 i0 
0 #NumPC @0 @0 @497 @498 @499 i0 i1 i0 c2 i0 @0 d15 d15 i0 d100 d0.001 i6 i3 i0 i1 i0 i0 
0 #NumPC @0 @0 @500 @501 @502 i0 i1 i0 c2 i0 @0 d50 d50 i0 d999999 d0 i4 i0 i0 i1 i0 i0 
0 #BoolPC @0 @0 @503 @504 @505 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @506 @507 @508 i0 i1 i0 c2 i0 i0 i0 
0 #SelPC @0 @0 @509 @510 @511 i0 i1 i0 c2 i8 i1 i2 i0 
0 #BoolPC @0 @0 @512 @513 @514 i0 i1 i0 c0 i1 i1 i0 
0 #BoolPC @0 @0 @515 @516 @517 i0 i1 i0 c0 i1 i1 i0 
0 #MnuPC @0 @0 @518 @519 @520 i0 i0 i0 c2 
0 #NumPC @0 @0 @521 @522 @523 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @524 @525 @526 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @527 @528 @529 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i0 i1 i1 i0 i0 
0 #SelPC @0 @0 @530 @531 @532 i0 i1 i0 c2 i1 i0 i3 i1 
0 #SelPC @0 @0 @533 @534 @535 i0 i1 i0 c2 i0 i0 i3 i0 
0 #NumPC @0 @0 @536 @537 @538 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @539 @540 @541 i0 i1 i0 c2 i0 i0 i7 i0 
0 #NumPC @0 @0 @542 @543 @544 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1024 d0 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @545 @546 @547 i0 i1 i0 c2 i0 @0 d100 d100 i0 d100 d1 i4 i0 i0 i1 i0 i0 
0 #BoolPC @0 @0 @548 @549 @550 i0 i1 i0 c2 i0 i0 i0 
0 #SelPC @0 @0 @551 @552 @553 i0 i1 i0 c2 i1 i1 i6 i1 
0 #SelPC @0 @0 @554 @555 @556 i0 i1 i0 c2 i-1 i1 i7 i0 
0 #NumPC @0 @0 @557 @558 @559 i0 i1 i0 c2 i0 @0 d10 d10 i0 d100 d1 i3 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @560 @561 @562 i0 i1 i0 c2 i0 i0 i4 i0 
0 #SelPC @0 @0 @563 @564 @565 i0 i1 i0 c2 i0 i0 i9 i0 
0 #FNamePC @0 @0 @566 @567 @568 i0 i1 i0 c2 *13"MyRegions.rgn *13"MyRegions.rgn i20 i20 
0 #BoolPC @0 @0 @569 @570 @571 i0 i1 i0 c0 i0 i0 i0 
0 #BoolPC @0 @0 @572 @573 @574 i0 i1 i0 c2 i0 i0 i0 
0 #SelPC @0 @0 @575 @576 @577 i0 i1 i0 c2 i0 i0 i14 i0 
0 #NumPC @0 @0 @578 @579 @580 i0 i1 i0 c2 i0 @0 d20 d20 i0 d10000000 d7 i7 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @581 @582 @583 i0 i1 i0 c2 i0 @0 d10000000 d10000000 i0 d10000000 d7 i7 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @584 @585 @586 i0 i1 i0 c2 i0 @0 d0 d0 i0 d100 d0 i3 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @587 @588 @589 i0 i1 i0 c2 i0 @0 d10 d10 i0 d100 d0 i3 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @590 @591 @592 i0 i1 i0 c2 i0 i0 i6 i0 
0 #SelPC @0 @0 @593 @594 @595 i0 i1 i0 c2 i0 i0 i8 i0 
0 #SelPC @0 @0 @596 @597 @598 i0 i1 i0 c2 i0 i0 i3 i0 
0 #SelPC @0 @0 @599 @600 @601 i0 i1 i0 c2 i1 i1 i14 i1 
0 #NumPC @0 @0 @602 @603 @604 i0 i1 i0 c2 i0 @0 d60 d60 i0 d100 d0 i3 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @605 @606 @607 i0 i1 i0 c2 i0 i1 i6 i0 
0 #SelPC @0 @0 @608 @609 @610 i0 i1 i0 c2 i0 i0 i4 i0 
0 #StrPC @0 @0 @611 @612 @613 i0 i1 i0 c2 *0" *0" i260 i32 
0 #BoolPC @0 @0 @614 @615 @616 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @617 @618 @619 i0 i1 i0 c2 i0 i0 i0 
0 #SurfSelPC @0 @0 @620 @621 @622 i0 i1 i0 c2 i0 i1 i8 i0 
0 #SelPC @0 @0 @623 @624 @625 i0 i1 i0 c2 i0 i0 i8 i0 
0 #BoolPC @0 @0 @626 @627 @628 i0 i1 i0 c0 i0 i0 i0 
0 #MnuPC @0 @0 @629 @630 @631 i0 i0 i0 c2 
0 #BoolPC @0 @0 @632 @633 @634 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @635 @636 @637 i0 i1 i0 c2 *10"SysErr.dat *10"SysErr.dat i20 i20 
0 #StrPC @0 @0 @638 @639 @640 i0 i1 i0 c2 *2".\ *2".\ i256 i40 
0 #SelPC @0 @0 @641 @642 @643 i0 i1 i0 c2 i0 i1 i21 i0 
0 #StrPC @0 @0 @644 @645 @646 i0 i1 i0 c2 *11"SnapErr.txt *11"SnapErr.txt i20 i20 
0 #SelPC @0 @0 @647 @648 @649 i0 i1 i0 c2 i3 i1 i11 i2 
0 #MnuPC @0 @0 @650 @651 @652 i0 i0 i0 c2 
0 #BoolPC @0 @0 @653 @654 @655 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @656 @657 @658 i0 i1 i0 c2 *17"IntensDarkRef.dat *17"IntensDarkRef.dat i41 i20 
0 #FNamePC @0 @0 @659 @660 @661 i0 i1 i0 c2 *16"IntensSysErr.dat *16"IntensSysErr.dat i41 i20 
0 #StrPC @0 @0 @662 @663 @664 i0 i1 i0 c2 *2".\ *2".\ i80 i40 
0 #MnuPC @0 @0 @665 @666 @667 i0 i0 i0 c2 
0 #SelPC @0 @0 @668 @669 @670 i0 i1 i0 c2 i1 i1 i11 i1 
0 #BoolPC @0 @0 @671 @672 @673 i0 i1 i0 c2 i0 i0 i0 
0 #FName1PC @0 @0 @674 @675 @676 i0 i1 i0 c2 *13"MyData000.dat *13"MyData000.dat i20 i20 c0 c0 
0 #DirNamePC @0 @0 @677 @678 @679 i0 i1 i0 c2 *2".\ *2".\ i80 i40 
0 #SelPC @0 @0 @680 @681 @682 i0 i1 i0 c2 i2 i1 i11 i0 
0 #NumPC @0 @0 @683 @684 @685 i0 i1 i0 c2 i0 @0 d1 d1 i0 d1.7976931348623157e+308 d1 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @686 @687 @688 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i4 i0 i0 i1 i0 i0 
0 #TimePC @0 @0 @689 @690 @691 i0 i1 i0 c2 d0 d0 i0 
0 #TimePC @0 @0 @692 @693 @694 i0 i1 i0 c2 d0 d0 i0 
0 #FName1PC @0 @0 @695 @696 @697 i0 i1 i0 c2 *12"MyScript.scr *12"MyScript.scr i20 i20 c0 c0 
0 #StrPC @0 @0 @698 @699 @700 i0 i1 i0 c0 *0" *0" i60 i60 
0 #MnuPC @0 @0 @701 @702 @703 i0 i0 i0 c2 
0 #BoolPC @0 @0 @704 @705 @706 i0 i1 i0 c2 i0 i0 i0 
0 #SelPC @0 @0 @707 @708 @709 i0 i1 i0 c2 i1 i1 i8 i0 
0 #NumPC @0 @0 @710 @711 @712 i0 i1 i0 c2 i16 @0 d600 d600 i0 d1000 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @713 @714 @715 i0 i1 i0 c2 i0 @0 d0 d0 i0 d100 d-100 i5 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @716 @717 @718 i0 i1 i0 c2 i0 @0 d2 d2 i0 d100 d0.001 i6 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @719 @720 @721 i0 i1 i0 c2 i0 @0 d10 d10 i0 d100 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @722 @723 @724 i0 i1 i0 c2 i16 @0 d1000 d1000 i0 d20000 d50 i10 i2 i0 i1 i0 i0 
0 #SelPC @0 @0 @725 @726 @727 i0 i1 i0 c2 i3 i1 i3 i1 
0 #NumPC @0 @0 @728 @729 @730 i0 i1 i0 c2 i16 @0 d20000 d20000 i0 d100000 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @731 @732 @733 i0 i1 i0 c2 i16 @0 d0 d0 i0 d100000 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @734 @735 @736 i0 i1 i0 c2 i16 @0 d0 d0 i0 d100000 d-100000 i10 i2 i0 i1 i0 i0 
0 #SelPC @0 @0 @737 @738 @739 i0 i1 i0 c2 i0 i0 i6 i0 
0 #NumPC @0 @0 @740 @741 @742 i0 i1 i0 c2 i0 @0 d1 d1 i0 d100 d0 i4 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @743 @744 @745 i0 i1 i0 c2 i0 i0 i7 i0 
0 #SelPC @0 @0 @746 @747 @748 i0 i1 i0 c2 i0 i1 i14 i0 
0 #NumPC @0 @0 @749 @750 @751 i0 i1 i0 c2 i14 @0 d0 d0 i0 d1 d-1 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @752 @753 @754 i0 i1 i0 c2 i14 @0 d0 d0 i0 d1 d-1 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @755 @756 @757 i0 i1 i0 c2 i0 @0 d0 d0 i0 d5 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @758 @759 @760 i0 i1 i0 c2 i14 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i10 i2 i1 i1 i0 i0 
0 #NumPC @0 @0 @761 @762 @763 i0 i1 i0 c2 i14 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i10 i2 i1 i1 i0 i0 
0 #NumPC @0 @0 @764 @765 @766 i0 i1 i0 c2 i0 @0 d100 d100 i0 d100 d0 i4 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @767 @768 @769 i0 i1 i0 c2 i0 i1 i12 i0 
0 #MnuPC @0 @0 @770 @771 @772 i0 i0 i0 c2 
0 #BoolPC @0 @0 @773 @774 @775 i0 i1 i0 c2 i0 i0 i0 
0 #SelPC @0 @0 @776 @777 @778 i0 i1 i0 c2 i1 i1 i8 i0 
0 #NumPC @0 @0 @779 @780 @781 i0 i1 i0 c2 i0 @0 d2 d2 i0 d100 d0.001 i6 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @782 @783 @784 i0 i1 i0 c2 i33 @0 d0 d0 i0 d2 d-2 i7 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @785 @786 @787 i0 i1 i0 c2 i33 @0 d0 d0 i0 d2 d-2 i7 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @788 @789 @790 i0 i1 i0 c2 i33 @0 d0.01 d0.01 i0 d2 d0 i7 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @791 @792 @793 i0 i1 i0 c2 i33 @0 d0.01 d0.01 i0 d2 d0 i7 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @794 @795 @796 i0 i1 i0 c2 i33 @0 d0 d0 i0 d0.25 d-0.25 i7 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @797 @798 @799 i0 i1 i0 c2 i33 @0 d0 d0 i0 d0.25 d-0.25 i7 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @800 @801 @802 i0 i1 i0 c2 i0 @0 d20 d20 i0 d100 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @803 @804 @805 i0 i1 i0 c2 i33 @0 d1.6000000000000001 d1.6000000000000001 i0 d2 d0.01 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @806 @807 @808 i0 i1 i0 c2 i0 @0 d1 d1 i0 d10 d1 i3 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @809 @810 @811 i0 i1 i0 c2 i33 @0 d2 d2 i0 d4 d0 i10 i2 i0 i1 i0 i0 
0 #SelPC @0 @0 @812 @813 @814 i0 i1 i0 c2 i0 i1 i14 i0 
0 #MnuPC @0 @0 @815 @816 @817 i0 i0 i0 c2 
0 #BoolPC @0 @0 @818 @819 @820 i0 i1 i0 c2 i1 i1 i0 
0 #BoolPC @0 @0 @821 @822 @823 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @824 @825 @826 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @827 @828 @829 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @830 @831 @832 i0 i1 i0 c2 *11"MyMasks.mas *11"MyMasks.mas i20 i20 
0 #DirNamePC @0 @0 @833 @834 @835 i0 i1 i0 c2 *2".\ *2".\ i80 i40 
0 #MnuPC @0 @0 @836 @837 @838 i0 i0 i0 c2 
0 #BoolPC @0 @0 @839 @840 @841 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @842 @843 @844 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @845 @846 @847 i0 i1 i0 c2 *10"MyFids.fid *10"MyFids.fid i20 i20 
0 #DirNamePC @0 @0 @848 @849 @850 i0 i1 i0 c2 *2".\ *2".\ i80 i40 
0 #MnuPC @0 @0 @851 @852 @853 i0 i0 i0 c2 
0 #BoolPC @0 @0 @854 @855 @856 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @857 @858 @859 i0 i1 i0 c2 *13"MyPattern.pat *13"MyPattern.pat i20 i20 
0 #FNamePC @0 @0 @860 @861 @862 i0 i1 i0 c2 *13"MyPattern.pat *13"MyPattern.pat i20 i20 
0 #BoolPC @0 @0 @863 @864 @865 i0 i1 i0 c2 i0 i0 i0 
0 #NumPC @0 @0 @866 @867 @868 i0 i1 i0 c2 i0 @0 d0 d0 i0 d99 d0 i3 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @869 @870 @871 i0 i1 i0 c2 i2 i0 i7 i0 
0 #SelPC @0 @0 @872 @873 @874 i0 i1 i0 c2 i0 i1 i15 i0 
0 #NumPC @0 @0 @875 @876 @877 i0 i1 i0 c2 i0 @0 d1 d1 i0 d5 d1 i3 i0 i0 i1 i0 i0 
0 #BoolPC @0 @0 @878 @879 @880 i0 i1 i0 c0 i0 i0 i0 
0 #SelPC @0 @0 @881 @882 @883 i0 i1 i0 c2 i0 i1 i10 i0 
0 #FNamePC @0 @0 @884 @885 @886 i0 i1 i0 c2 *12"MyScript.scr *12"MyScript.scr i20 i20 
0 #MnuPC @0 @0 @887 @888 @889 i0 i0 i0 c2 
0 #SelPC @0 @0 @890 @891 @892 i0 i1 i0 c2 i1 i1 i20 i1 
0 #BoolPC @0 @0 @893 @894 @895 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @896 @897 @898 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @899 @900 @901 i0 i1 i0 c2 *10"stitch.seq *10"stitch.seq i20 i20 
0 #StrPC @0 @0 @902 @903 @904 i0 i1 i0 c2 *0" *0" i20 i20 
0 #SelPC @0 @0 @905 @906 @907 i0 i1 i0 c2 i0 i1 i8 i0 
0 #SelPC @0 @0 @908 @909 @910 i0 i1 i0 c2 i0 i1 i22 i0 
0 #SelPC @0 @0 @911 @912 @913 i0 i1 i0 c2 i0 i0 i22 i0 
0 #BoolPC @0 @0 @914 @915 @916 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @917 @918 @919 i0 i1 i0 c2 i0 i0 i0 
0 #SelPC @0 @0 @920 @921 @922 i0 i1 i0 c2 i0 i0 i4 i0 
0 #BoolPC @0 @0 @923 @924 @925 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @926 @927 @928 i0 i1 i0 c2 i1 i1 i0 
0 #BoolPC @0 @0 @929 @930 @931 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @932 @933 @934 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @935 @936 @937 i0 i1 i0 c2 *10"stitch.mas *10"stitch.mas i20 i20 
0 #NumPC @0 @0 @938 @939 @940 i0 i1 i0 c2 i0 @0 d2 d2 i0 d50 d1 i2 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @941 @942 @943 i0 i1 i0 c2 i0 @0 d2 d2 i0 d50 d1 i2 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @944 @945 @946 i0 i1 i0 c2 i0 @0 d25 d25 i0 d90 d10 i2 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @947 @948 @949 i0 i1 i0 c2 i15 @0 d0.01 d0.01 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @950 @951 @952 i0 i1 i0 c2 i15 @0 d0.01 d0.01 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @953 @954 @955 i0 i1 i0 c2 i15 @0 d0.01 d0.01 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @956 @957 @958 i0 i1 i0 c2 i15 @0 d0.01 d0.01 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #BoolPC @0 @0 @959 @960 @961 i0 i1 i0 c2 i0 i0 i0 
0 #MnuPC @0 @0 @962 @963 @964 i0 i0 i0 c2 
0 #NumPC @0 @0 @965 @966 @967 i0 i1 i0 c2 i15 @0 d0.01 d0.01 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i10 i2 i0 i1 i0 i0 
0 #BoolPC @0 @0 @968 @969 @970 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @971 @972 @973 i0 i1 i0 c2 *7"zip.mas *7"zip.mas i20 i20 
0 #StrPC @0 @0 @974 @975 @976 i0 i1 i0 c2 *0" *0" i20 i20 
0 #BoolPC @0 @0 @977 @978 @979 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @980 @981 @982 i0 i1 i0 c2 i0 i0 i0 
0 #NumPC @0 @0 @983 @984 @985 i0 i1 i0 c2 i0 @0 d25 d25 i0 d90 d10 i2 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @986 @987 @988 i0 i1 i0 c2 i15 @0 d0.01 d0.01 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @989 @990 @991 i0 i1 i0 c2 i15 @0 d0.01 d0.01 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #BoolPC @0 @0 @992 @993 @994 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @995 @996 @997 i0 i1 i0 c2 *8"zipl.seq *8"zipl.seq i20 i20 
0 #NumPC @0 @0 @998 @999 @1000 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i3 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @1001 @1002 @1003 i0 i1 i0 c2 i0 @0 d25 d25 i0 d90 d10 i2 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @1004 @1005 @1006 i0 i1 i0 c2 i15 @0 d0.01 d0.01 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @1007 @1008 @1009 i0 i1 i0 c2 i15 @0 d0.01 d0.01 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #BoolPC @0 @0 @1010 @1011 @1012 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @1013 @1014 @1015 i0 i1 i0 c2 *8"zipu.seq *8"zipu.seq i20 i20 
0 #NumPC @0 @0 @1016 @1017 @1018 i0 i1 i0 c2 i15 @0 d0.01 d0.01 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @1019 @1020 @1021 i0 i1 i0 c2 i15 @0 d0.01 d0.01 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @1022 @1023 @1024 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i3 i0 i0 i1 i0 i0 
0 #BoolPC @0 @0 @1025 @1026 @1027 i0 i1 i0 c2 i0 i0 i0 
0 #MnuPC @0 @0 @1028 @1029 @1030 i0 i0 i0 c2 
0 #BoolPC @0 @0 @1031 @1032 @1033 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @1034 @1035 @1036 i0 i1 i0 c2 *12"MyScript.scr *12"MyScript.scr i20 i20 
0 #MnuPC @0 @0 @1037 @1038 @1039 i0 i0 i0 c2 
0 #SelPC @0 @0 @1040 @1041 @1042 i0 i1 i0 c2 i9001 i0 i8 i1 
0 #SelPC @0 @0 @1043 @1044 @1045 i0 i1 i0 c2 i5000 i1 i7 i0 
0 #SelPC @0 @0 @1046 @1047 @1048 i0 i1 i0 c2 i5100 i1 i10 i0 
0 #SelPC @0 @0 @1049 @1050 @1051 i0 i1 i0 c2 i2001 i1 i3 i1 
0 #SelPC @0 @0 @1052 @1053 @1054 i0 i1 i0 c2 i5202 i1 i3 i2 
0 #SelPC @0 @0 @1055 @1056 @1057 i0 i1 i0 c2 i5006 i0 i3 i0 
0 #NumPC @0 @0 @1058 @1059 @1060 i0 i1 i0 c2 i0 @0 d30 d30 i0 d1.7976931348623157e+308 d10 i10 i0 i0 i1 i0 i0 
0 #MnuPC @0 @0 @1061 @1062 @1063 i0 i0 i0 c2 
0 #NumPC @0 @0 @1064 @1065 @1066 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i7 i3 i0 i1 i0 i0 
0 #NumPC @0 @0 @1067 @1068 @1069 i0 i1 i0 c2 i15 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @1070 @1071 @1072 i0 i1 i0 c2 i0 @0 d1 d1 i0 d1.7976931348623157e+308 d0 i8 i6 i0 i1 i0 i0 
0 #NumPC @0 @0 @1073 @1074 @1075 i0 i1 i0 c2 i15 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @1076 @1077 @1078 i0 i1 i0 c2 i15 @0 d0.0050000000000000001 d0.0050000000000000001 i0 d10 d0.0035000000000000001 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @1079 @1080 @1081 i0 i1 i0 c2 i15 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #SerNumPC @0 @0 @1082 @1083 @1084 i0 i0 i0 c2 *0 *0 i39 i39 c0 c0 
0 #StrPC @0 @0 @1085 @1086 @1087 i0 i0 i0 c2 *0 *0 i39 i39 
0 #SerNumPC @0 @0 @1088 @1089 @1090 i0 i0 i0 c2 *0 *0 i39 i39 c0 c0 
0 #NumPC @0 @0 @1091 @1092 @1093 i0 i1 i0 c2 i0 @0 d0 d0 i0 d99999999 d0 i8 i0 i0 i1 i0 i0 
0 #StrPC @0 @0 @1094 @1095 @1096 i0 i0 i0 c2 *0 *0 i15 i15 
0 #StrPC @0 @0 @1097 @1098 @1099 i0 i0 i0 c2 *0 *0 i81 i81 
0 #SelPC @0 @0 @1100 @1101 @1102 i0 i1 i0 c2 i0 i0 i14 i0 
0 #SelPC @0 @0 @1103 @1104 @1105 i0 i1 i0 c2 i1 i1 i9 i1 
0 #StrPC @0 @0 @1106 @1107 @1108 i0 i0 i0 c2 *0 *0 i60 i60 
0 #SelPC @0 @0 @1109 @1110 @1111 i0 i1 i0 c2 i0 i0 i3 i0 
0 #BoolPC @0 @0 @1112 @1113 @1114 i0 i1 i0 c2 i0 i0 i0 
0 #StrPC @0 @0 @1115 @1116 @1117 i0 i0 i0 c2 *0 *0 i27 i27 
0 #StrPC @0 @0 @1118 @1119 @1120 i0 i0 i0 c0 *0 *0 i20 i20 
0 #BoolPC @0 @0 @1121 @1122 @1123 i0 i1 i0 c0 i1 i1 i0 
0 #MnuPC @0 @0 @1124 @1125 @1126 i0 i0 i0 c2 
0 #ParamCell @0 @0 @1127 @1128 @1129 i0 i0 i0 c2 
0 #MnuPC @0 @0 @1130 @1131 @1132 i0 i0 i0 c2 
0 #SelPC @0 @0 @1133 @1134 @1135 i0 i1 i0 c2 i2 i1 i7 i0 
0 #SelPC @0 @0 @1136 @1137 @1138 i0 i1 i0 c2 i2 i0 i7 i0 
0 #SelPC @0 @0 @1139 @1140 @1141 i0 i1 i0 c2 i2 i1 i7 i0 
0 #SelPC @0 @0 @1142 @1143 @1144 i0 i1 i0 c2 i4 i0 i6 i0 
0 #SelPC @0 @0 @1145 @1146 @1147 i0 i1 i0 c2 i2 i1 i7 i2 
0 #SelPC @0 @0 @1148 @1149 @1150 i0 i1 i0 c2 i2 i0 i7 i0 
0 #NumPC @0 @0 @1151 @1152 @1153 i0 i1 i1 c2 i15 @0 d6.4800000000000009e-07 d6.4800000000000009e-07 i0 d0.0001 d9.9999999999999995e-08 i10 i2 i0 i1 i0 i0 
0 #MousePC @0 @0 @1154 @1155 @1156 i0 i0 i0 c0 
0 #NumPC @0 @0 @1157 @1158 @1159 i0 i1 i0 c2 i0 @0 d1 d1 i0 d100 d0 i3 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @1160 @1161 @1162 i0 i1 i0 c2 i0 @0 d2 d2 i0 d50 d1 i3 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @1163 @1164 @1165 i0 i1 i0 c2 i0 @0 d1 d1 i0 d9999 d1 i4 i0 i1 i1 i0 i0 
0 #SelPC @0 @0 @1166 @1167 @1168 i0 i1 i0 c2 i0 i0 i4 i0 
0 #MnuPC @0 @0 @1169 @1170 @1171 i0 i0 i0 c2 
0 #ParamCell @0 @0 @1172 @1173 @1174 i0 i0 i0 c2 
0 #MnuPC @0 @0 @1175 @1176 @1177 i0 i0 i0 c2 
0 #BoolPC @0 @0 @1178 @1179 @1180 i0 i1 i0 c2 i0 i0 i0 
0 #SelPC @0 @0 @1181 @1182 @1183 i0 i1 i0 c0 i0 i0 i10 i0 
0 #FNamePC @0 @0 @1184 @1185 @1186 i0 i1 i0 c2 *12"MyScript.scr *12"MyScript.scr i20 i20 
0 #NumPC @0 @0 @1187 @1188 @1189 i0 i1 i0 c2 i0 @0 d1 d1 i0 d1.7976931348623157e+308 d0 i7 i3 i0 i1 i0 i0 
0 #NumPC @0 @0 @1190 @1191 @1192 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @1193 @1194 @1195 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i3 i0 i0 i1 i0 i0 
0 #BoolPC @0 @0 @1196 @1197 @1198 i0 i1 i0 c2 i0 i0 i0 
0 #SelPC @0 @0 @1199 @1200 @1201 i0 i1 i0 c2 i0 i1 i5 i0 
0 #SelPC @0 @0 @1202 @1203 @1204 i0 i1 i0 c2 i0 i1 i5 i0 
0 #NumPC @0 @0 @1205 @1206 @1207 i0 i1 i0 c2 i15 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d0 i11 i5 i1 i1 i0 i0 
0 #NumPC @0 @0 @1208 @1209 @1210 i0 i1 i0 c2 i15 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d0 i11 i5 i1 i1 i0 i0 
0 #NumPC @0 @0 @1211 @1212 @1213 i0 i1 i0 c2 i115 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d0 i11 i5 i1 i1 i0 i0 
0 #NumPC @0 @0 @1214 @1215 @1216 i0 i1 i0 c2 i115 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d0 i11 i5 i1 i1 i0 i0 
0 #SelPC @0 @0 @1217 @1218 @1219 i0 i1 i0 c2 i1 i0 i8 i0 
0 #BoolPC @0 @0 @1220 @1221 @1222 i0 i1 i0 c2 i1 i1 i0 
0 #SelPC @0 @0 @1223 @1224 @1225 i0 i1 i0 c2 i0 i0 i3 i0 
0 #SelPC @0 @0 @1226 @1227 @1228 i0 i1 i0 c2 i0 i0 i3 i0 
0 #SelPC @0 @0 @1229 @1230 @1231 i0 i1 i0 c2 i1 i0 i13 i0 
0 #SelPC @0 @0 @1232 @1233 @1234 i0 i1 i0 c2 i0 i1 i1 i0 
0 #SelPC @0 @0 @1235 @1236 @1237 i0 i1 i0 c2 i1 i1 i7 i1 
0 #NumPC @0 @0 @1238 @1239 @1240 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i3 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @1241 @1242 @1243 i0 i1 i0 c2 i0 i0 i7 i0 
0 #SelPC @0 @0 @1244 @1245 @1246 i0 i1 i0 c2 i1 i1 i8 i0 
0 #BoolPC @0 @0 @1247 @1248 @1249 i0 i1 i0 c2 i0 i0 i0 
0 #NumPC @0 @0 @1250 @1251 @1252 i0 i1 i0 c2 i0 @0 d7.5 d7.5 i0 d1.7976931348623157e+308 d0 i5 i2 i0 i1 i0 i0 
0 #SelPC @0 @0 @1253 @1254 @1255 i0 i1 i0 c2 i0 i0 i3 i0 
0 #NumPC @0 @0 @1256 @1257 @1258 i0 i1 i0 c2 i0 @0 d25 d25 i0 d1.7976931348623157e+308 d1 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @1259 @1260 @1261 i0 i1 i0 c2 i15 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i7 i1 i1 i1 i0 i0 
0 #NumPC @0 @0 @1262 @1263 @1264 i0 i1 i0 c2 i15 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i7 i1 i1 i1 i0 i0 
0 #NumPC @0 @0 @1265 @1266 @1267 i0 i1 i0 c2 i0 @0 d2000 d2000 i0 d10000 d1 i5 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @1268 @1269 @1270 i0 i1 i0 c2 i15 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i7 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @1271 @1272 @1273 i0 i1 i0 c2 i15 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d0 i7 i2 i1 i1 i0 i0 
0 #NumPC @0 @0 @1274 @1275 @1276 i0 i1 i0 c2 i15 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d0 d-1.7976931348623157e+308 i7 i2 i1 i1 i0 i0 
0 #NumPC @0 @0 @1277 @1278 @1279 i0 i1 i0 c2 i15 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d0 i7 i2 i1 i1 i0 i0 
0 #NumPC @0 @0 @1280 @1281 @1282 i0 i1 i0 c2 i15 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d0 d-1.7976931348623157e+308 i7 i2 i1 i1 i0 i0 
0 #NumPC @0 @0 @1283 @1284 @1285 i0 i1 i0 c2 i47 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i7 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @1286 @1287 @1288 i0 i1 i0 c2 i47 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i7 i2 i0 i1 i0 i0 
0 #SelPC @0 @0 @1289 @1290 @1291 i0 i1 i0 c2 i0 i1 i11 i0 
0 #SelPC @0 @0 @1292 @1293 @1294 i0 i1 i0 c2 i1 i0 i10 i0 
0 #BoolPC @0 @0 @1295 @1296 @1297 i0 i1 i0 c2 i0 i0 i0 
0 #NumPC @0 @0 @1298 @1299 @1300 i0 i1 i0 c2 i0 @0 d5000 d5000 i0 d50000 d1 i5 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @1301 @1302 @1303 i0 i1 i0 c2 i15 @0 d1.0000000000000001e-09 d1.0000000000000001e-09 i0 d1.7976931348623157e+308 d9.9999999999999994e-12 i7 i2 i0 i1 i0 i0 
0 #SelPC @0 @0 @1304 @1305 @1306 i0 i1 i0 c2 i1 i0 i8 i0 
0 #NumPC @0 @0 @1307 @1308 @1309 i0 i1 i0 c2 i0 @0 d100 d100 i0 d100 d0 i3 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @1310 @1311 @1312 i0 i1 i0 c2 i15 @0 d0 d0 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i7 i2 i0 i1 i0 i0 
0 #SelPC @0 @0 @1313 @1314 @1315 i0 i1 i0 c2 i0 i1 i11 i0 
0 #SelPC @0 @0 @1316 @1317 @1318 i0 i1 i0 c2 i1 i0 i10 i1 
0 #SelPC @0 @0 @1319 @1320 @1321 i0 i1 i0 c2 i0 i1 i7 i0 
0 #NumPC @0 @0 @1322 @1323 @1324 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i0 i0 i1 i0 i0 
0 #CharString i3 *3"APP 
0 #CharString i3 *3"APP 
4 #OrdCltn @1325 i0 i4 
0 #CharString i18 *18"APP/D_ADV_TEXT_MAT 
4 #OrdCltn @1326 i0 i3 
0 #CharString i27 *27"APP/D_ADV_TEXT_MAT/D_PH_SLC 
4 #OrdCltn @1327 i0 i1 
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
0 #CharString i16 *16"Wavelength-In 1: 
0 #CharString i11 *11"P_WAVE_IN_1 
0 #CharString i22 *22"APP/P_INTF/P_WAVE_IN_1 
0 #CharString i16 *16"Wavelength-In 2: 
0 #CharString i13 *13"P_SEC_WAVE_IN 
0 #CharString i24 *24"APP/P_INTF/P_SEC_WAVE_IN 
0 #CharString i16 *16"Wavelength-In 3: 
0 #CharString i11 *11"P_WAVE_IN_3 
0 #CharString i22 *22"APP/P_INTF/P_WAVE_IN_3 
0 #CharString i16 *16"Wavelength-In 4: 
0 #CharString i11 *11"P_WAVE_IN_4 
0 #CharString i22 *22"APP/P_INTF/P_WAVE_IN_4 
0 #CharString i13 *13"Bandwidth-In: 
0 #CharString i9 *9"P_BAND_IN 
0 #CharString i20 *20"APP/P_INTF/P_BAND_IN 
0 #CharString i15 *15"Bandwidth-In 1: 
0 #CharString i11 *11"P_BAND_IN_1 
0 #CharString i22 *22"APP/P_INTF/P_BAND_IN_1 
0 #CharString i15 *15"Bandwidth-In 2: 
0 #CharString i11 *11"P_BAND_IN_2 
0 #CharString i22 *22"APP/P_INTF/P_BAND_IN_2 
0 #CharString i15 *15"Bandwidth-In 3: 
0 #CharString i11 *11"P_BAND_IN_3 
0 #CharString i22 *22"APP/P_INTF/P_BAND_IN_3 
0 #CharString i15 *15"Bandwidth-In 4: 
0 #CharString i11 *11"P_BAND_IN_4 
0 #CharString i22 *22"APP/P_INTF/P_BAND_IN_4 
0 #CharString i10 *10"Objective: 
0 #CharString i11 *11"P_OBJECTIVE 
0 #CharString i22 *22"APP/P_INTF/P_OBJECTIVE 
0 #CharString i9 *9"Aperture: 
0 #CharString i10 *10"P_APERTURE 
0 #CharString i21 *21"APP/P_INTF/P_APERTURE 
0 #CharString i11 *11"Acquisition 
0 #CharString i9 *9"P_CAPTURE 
0 #CharString i13 *13"APP/P_CAPTURE 
0 #CharString i17 *17"Acquisition Mode: 
0 #CharString i18 *18"P_ACQUISITION_MODE 
0 #CharString i32 *32"APP/P_CAPTURE/P_ACQUISITION_MODE 
0 #CharString i10 *10"Scan Type: 
0 #CharString i11 *11"P_SCAN_TYPE 
0 #CharString i25 *25"APP/P_CAPTURE/P_SCAN_TYPE 
0 #CharString i15 *15"Scan Direction: 
0 #CharString i16 *16"P_SCAN_DIRECTION 
0 #CharString i30 *30"APP/P_CAPTURE/P_SCAN_DIRECTION 
0 #CharString i12 *12"Scan Length: 
0 #CharString i13 *13"P_SCAN_LENGTH 
0 #CharString i27 *27"APP/P_CAPTURE/P_SCAN_LENGTH 
0 #CharString i23 *23"Keypress Shortens Scan: 
0 #CharString i24 *24"P_KEYPRESS_SHORTENS_SCAN 
0 #CharString i38 *38"APP/P_CAPTURE/P_KEYPRESS_SHORTENS_SCAN 
0 #CharString i21 *21"Extended Scan Length: 
0 #CharString i14 *14"P_EXT_SCAN_LEN 
0 #CharString i28 *28"APP/P_CAPTURE/P_EXT_SCAN_LEN 
0 #CharString i18 *18"Wavelength Select: 
0 #CharString i16 *16"P_WAVELEN_SELECT 
0 #CharString i30 *30"APP/P_CAPTURE/P_WAVELEN_SELECT 
0 #CharString i15 *15"Two Wavelength: 
0 #CharString i16 *16"P_TWO_WAVELENGTH 
0 #CharString i30 *30"APP/P_CAPTURE/P_TWO_WAVELENGTH 
0 #CharString i16 *16"Wavelength Fold: 
0 #CharString i17 *17"P_WAVELENGTH_FOLD 
0 #CharString i31 *31"APP/P_CAPTURE/P_WAVELENGTH_FOLD 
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
0 #CharString i8 *8"FDA Res: 
0 #CharString i9 *9"P_FDA_RES 
0 #CharString i21 *21"APP/P_PHASE/P_FDA_RES 
0 #CharString i20 *20"FDA Noise Threshold: 
0 #CharString i18 *18"P_FDA_NOISE_THRESH 
0 #CharString i30 *30"APP/P_PHASE/P_FDA_NOISE_THRESH 
0 #CharString i19 *19"FDA Prefilter Mode: 
0 #CharString i20 *20"P_FDA_PREFILTER_MODE 
0 #CharString i32 *32"APP/P_PHASE/P_FDA_PREFILTER_MODE 
0 #CharString i26 *26"FDA Dispersion Region Map: 
0 #CharString i21 *21"P_FDA_DISP_REGION_MAP 
0 #CharString i33 *33"APP/P_PHASE/P_FDA_DISP_REGION_MAP 
0 #CharString i31 *31"FDA Dispersion Region Map File: 
0 #CharString i26 *26"P_FDA_DISP_REGION_MAP_FILE 
0 #CharString i38 *38"APP/P_PHASE/P_FDA_DISP_REGION_MAP_FILE 
0 #CharString i26 *26"FDA Dispersion Correction: 
0 #CharString i15 *15"P_FDA_DISP_CORR 
0 #CharString i27 *27"APP/P_PHASE/P_FDA_DISP_CORR 
0 #CharString i17 *17"FDA Use All Bins: 
0 #CharString i18 *18"P_FDA_USE_ALL_BINS 
0 #CharString i30 *30"APP/P_PHASE/P_FDA_USE_ALL_BINS 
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
0 #CharString i22 *22"Auto Seq Scan Lengths: 
0 #CharString i23 *23"P_AUTO_SEQ_SCAN_LENGTHS 
0 #CharString i38 *38"APP/P_AUTO_SEQ/P_AUTO_SEQ_SCAN_LENGTHS 
0 #CharString i5 *5"Focus 
0 #CharString i7 *7"P_FOCUS 
0 #CharString i11 *11"APP/P_FOCUS 
0 #CharString i6 *6"Focus: 
0 #CharString i7 *7"P_FOCUS 
0 #CharString i19 *19"APP/P_FOCUS/P_FOCUS 
0 #CharString i11 *11"Focus Mode: 
0 #CharString i12 *12"P_FOCUS_MODE 
0 #CharString i24 *24"APP/P_FOCUS/P_FOCUS_MODE 
0 #CharString i11 *11"Focus Drop: 
0 #CharString i12 *12"P_FOCUS_DROP 
0 #CharString i24 *24"APP/P_FOCUS/P_FOCUS_DROP 
0 #CharString i29 *29"Focus Light Level Offset Pct: 
0 #CharString i30 *30"P_FOCUS_LIGHT_LEVEL_OFFSET_PCT 
0 #CharString i42 *42"APP/P_FOCUS/P_FOCUS_LIGHT_LEVEL_OFFSET_PCT 
0 #CharString i18 *18"Focus Min Mod (%): 
0 #CharString i19 *19"P_FOCUS_MIN_MOD_PCT 
0 #CharString i31 *31"APP/P_FOCUS/P_FOCUS_MIN_MOD_PCT 
0 #CharString i19 *19"Focus Min Contrast: 
0 #CharString i20 *20"P_FOCUS_MIN_CONTRAST 
0 #CharString i32 *32"APP/P_FOCUS/P_FOCUS_MIN_CONTRAST 
0 #CharString i12 *12"Focus Depth: 
0 #CharString i13 *13"P_FOCUS_DEPTH 
0 #CharString i25 *25"APP/P_FOCUS/P_FOCUS_DEPTH 
0 #CharString i16 *16"Focus Scan Rate: 
0 #CharString i17 *17"P_FOCUS_SCAN_RATE 
0 #CharString i29 *29"APP/P_FOCUS/P_FOCUS_SCAN_RATE 
0 #CharString i17 *17"Focus Max Adjust: 
0 #CharString i14 *14"P_FOCUS_ADJUST 
0 #CharString i26 *26"APP/P_FOCUS/P_FOCUS_ADJUST 
0 #CharString i23 *23"Focus Retry Max Adjust: 
0 #CharString i20 *20"P_FOCUS_RETRY_ADJUST 
0 #CharString i32 *32"APP/P_FOCUS/P_FOCUS_RETRY_ADJUST 
0 #CharString i13 *13"Focus Offset: 
0 #CharString i14 *14"P_FOCUS_OFFSET 
0 #CharString i26 *26"APP/P_FOCUS/P_FOCUS_OFFSET 
0 #CharString i11 *11"Focus Data: 
0 #CharString i12 *12"P_FOCUS_DATA 
0 #CharString i24 *24"APP/P_FOCUS/P_FOCUS_DATA 
0 #CharString i17 *17"Focus N Surfaces: 
0 #CharString i18 *18"P_FOCUS_N_SURFACES 
0 #CharString i30 *30"APP/P_FOCUS/P_FOCUS_N_SURFACES 
0 #CharString i14 *14"Focus Surface: 
0 #CharString i15 *15"P_FOCUS_SURFACE 
0 #CharString i27 *27"APP/P_FOCUS/P_FOCUS_SURFACE 
0 #CharString i12 *12"Focus Adapt: 
0 #CharString i13 *13"P_FOCUS_ADAPT 
0 #CharString i25 *25"APP/P_FOCUS/P_FOCUS_ADAPT 
0 #CharString i20 *20"Focus/Tilt X Offset: 
0 #CharString i16 *16"P_FOCUS_X_OFFSET 
0 #CharString i28 *28"APP/P_FOCUS/P_FOCUS_X_OFFSET 
0 #CharString i20 *20"Focus/Tilt Y Offset: 
0 #CharString i16 *16"P_FOCUS_Y_OFFSET 
0 #CharString i28 *28"APP/P_FOCUS/P_FOCUS_Y_OFFSET 
0 #CharString i17 *17"Focus/Tilt Delay: 
0 #CharString i18 *18"P_FOCUS_TILT_DELAY 
0 #CharString i30 *30"APP/P_FOCUS/P_FOCUS_TILT_DELAY 
0 #CharString i20 *20"Focus Zero Position: 
0 #CharString i16 *16"P_FOCUS_ZERO_POS 
0 #CharString i28 *28"APP/P_FOCUS/P_FOCUS_ZERO_POS 
0 #CharString i20 *20"Focus Load Position: 
0 #CharString i16 *16"P_FOCUS_LOAD_POS 
0 #CharString i28 *28"APP/P_FOCUS/P_FOCUS_LOAD_POS 
0 #CharString i16 *16"Focus Bailout %: 
0 #CharString i19 *19"P_FOCUS_BAILOUT_PCT 
0 #CharString i31 *31"APP/P_FOCUS/P_FOCUS_BAILOUT_PCT 
0 #CharString i13 *13"Focus Action: 
0 #CharString i14 *14"P_FOCUS_ACTION 
0 #CharString i26 *26"APP/P_FOCUS/P_FOCUS_ACTION 
0 #CharString i9 *9"Auto Tilt 
0 #CharString i11 *11"P_AUTO_TILT 
0 #CharString i15 *15"APP/P_AUTO_TILT 
0 #CharString i10 *10"Auto Tilt: 
0 #CharString i11 *11"P_AUTO_TILT 
0 #CharString i27 *27"APP/P_AUTO_TILT/P_AUTO_TILT 
0 #CharString i15 *15"Auto Tilt Mode: 
0 #CharString i16 *16"P_AUTO_TILT_MODE 
0 #CharString i32 *32"APP/P_AUTO_TILT/P_AUTO_TILT_MODE 
0 #CharString i22 *22"Auto Tilt Min Mod (%): 
0 #CharString i23 *23"P_AUTO_TILT_MIN_MOD_PCT 
0 #CharString i39 *39"APP/P_AUTO_TILT/P_AUTO_TILT_MIN_MOD_PCT 
0 #CharString i22 *22"Auto Tilt Roll Offset: 
0 #CharString i13 *13"P_AUTO_TILT_X 
0 #CharString i29 *29"APP/P_AUTO_TILT/P_AUTO_TILT_X 
0 #CharString i23 *23"Auto Tilt Pitch Offset: 
0 #CharString i13 *13"P_AUTO_TILT_Y 
0 #CharString i29 *29"APP/P_AUTO_TILT/P_AUTO_TILT_Y 
0 #CharString i19 *19"Auto Tilt Roll Tol: 
0 #CharString i17 *17"P_AUTO_TILT_X_TOL 
0 #CharString i33 *33"APP/P_AUTO_TILT/P_AUTO_TILT_X_TOL 
0 #CharString i20 *20"Auto Tilt Pitch Tol: 
0 #CharString i17 *17"P_AUTO_TILT_Y_TOL 
0 #CharString i33 *33"APP/P_AUTO_TILT/P_AUTO_TILT_Y_TOL 
0 #CharString i24 *24"Auto Tilt Roll Backlash: 
0 #CharString i25 *25"P_AUTO_TILT_ROLL_BACKLASH 
0 #CharString i41 *41"APP/P_AUTO_TILT/P_AUTO_TILT_ROLL_BACKLASH 
0 #CharString i25 *25"Auto Tilt Pitch Backlash: 
0 #CharString i26 *26"P_AUTO_TILT_PITCH_BACKLASH 
0 #CharString i42 *42"APP/P_AUTO_TILT/P_AUTO_TILT_PITCH_BACKLASH 
0 #CharString i23 *23"Auto Tilt Min Contrast: 
0 #CharString i24 *24"P_AUTO_TILT_MIN_CONTRAST 
0 #CharString i40 *40"APP/P_AUTO_TILT/P_AUTO_TILT_MIN_CONTRAST 
0 #CharString i17 *17"Auto Tilt Domain: 
0 #CharString i18 *18"P_AUTO_TILT_DOMAIN 
0 #CharString i34 *34"APP/P_AUTO_TILT/P_AUTO_TILT_DOMAIN 
0 #CharString i21 *21"Auto Tilt Iterations: 
0 #CharString i22 *22"P_AUTO_TILT_ITERATIONS 
0 #CharString i38 *38"APP/P_AUTO_TILT/P_AUTO_TILT_ITERATIONS 
0 #CharString i21 *21"Auto Tilt Max Adjust: 
0 #CharString i22 *22"P_AUTO_TILT_MAX_ADJUST 
0 #CharString i38 *38"APP/P_AUTO_TILT/P_AUTO_TILT_MAX_ADJUST 
0 #CharString i16 *16"Auto Tilt Adapt: 
0 #CharString i17 *17"P_AUTO_TILT_ADAPT 
0 #CharString i33 *33"APP/P_AUTO_TILT/P_AUTO_TILT_ADAPT 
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
0 #CharString i7 *7"Pattern 
0 #CharString i9 *9"P_PATTERN 
0 #CharString i13 *13"APP/P_PATTERN 
0 #CharString i18 *18"Auto Load Pattern: 
0 #CharString i19 *19"P_AUTO_LOAD_PATTERN 
0 #CharString i33 *33"APP/P_PATTERN/P_AUTO_LOAD_PATTERN 
0 #CharString i13 *13"Pattern File: 
0 #CharString i14 *14"P_PATTERN_FILE 
0 #CharString i28 *28"APP/P_PATTERN/P_PATTERN_FILE 
0 #CharString i26 *26"Within Field Pattern File: 
0 #CharString i27 *27"P_WITHIN_FIELD_PATTERN_FILE 
0 #CharString i41 *41"APP/P_PATTERN/P_WITHIN_FIELD_PATTERN_FILE 
0 #CharString i22 *22"Field Location Prompt: 
0 #CharString i23 *23"P_FIELD_LOCATION_PROMPT 
0 #CharString i37 *37"APP/P_PATTERN/P_FIELD_LOCATION_PROMPT 
0 #CharString i15 *15"Pattern Number: 
0 #CharString i16 *16"P_PATTERN_NUMBER 
0 #CharString i30 *30"APP/P_PATTERN/P_PATTERN_NUMBER 
0 #CharString i14 *14"Pattern Units: 
0 #CharString i15 *15"P_PATTERN_UNITS 
0 #CharString i29 *29"APP/P_PATTERN/P_PATTERN_UNITS 
0 #CharString i19 *19"Auto Pattern Retry: 
0 #CharString i20 *20"P_AUTO_PATTERN_RETRY 
0 #CharString i34 *34"APP/P_PATTERN/P_AUTO_PATTERN_RETRY 
0 #CharString i21 *21"Pattern Site Retries: 
0 #CharString i22 *22"P_PATTERN_SITE_RETRIES 
0 #CharString i36 *36"APP/P_PATTERN/P_PATTERN_SITE_RETRIES 
0 #CharString i25 *25"Run Align Pattern Script: 
0 #CharString i26 *26"P_RUN_ALIGN_PATTERN_SCRIPT 
0 #CharString i40 *40"APP/P_PATTERN/P_RUN_ALIGN_PATTERN_SCRIPT 
0 #CharString i23 *23"Align Pattern Operation 
0 #CharString i21 *21"P_ALIGN_PAT_OPERATION 
0 #CharString i35 *35"APP/P_PATTERN/P_ALIGN_PAT_OPERATION 
0 #CharString i26 *26"Align Pattern Script File: 
0 #CharString i27 *27"P_ALIGN_PATTERN_SCRIPT_FILE 
0 #CharString i41 *41"APP/P_PATTERN/P_ALIGN_PATTERN_SCRIPT_FILE 
0 #CharString i6 *6"Stitch 
0 #CharString i8 *8"P_STITCH 
0 #CharString i12 *12"APP/P_STITCH 
0 #CharString i5 *5"Type: 
0 #CharString i13 *13"P_STITCH_TYPE 
0 #CharString i26 *26"APP/P_STITCH/P_STITCH_TYPE 
0 #CharString i21 *21"Display Measurements: 
0 #CharString i11 *11"P_SHOW_MEAS 
0 #CharString i24 *24"APP/P_STITCH/P_SHOW_MEAS 
0 #CharString i14 *14"Auto Save Seq: 
0 #CharString i10 *10"P_SAVE_SEQ 
0 #CharString i23 *23"APP/P_STITCH/P_SAVE_SEQ 
0 #CharString i9 *9"Seq File: 
0 #CharString i17 *17"P_STITCH_SEQ_FILE 
0 #CharString i30 *30"APP/P_STITCH/P_STITCH_SEQ_FILE 
0 #CharString i12 *12"Stitch File: 
0 #CharString i14 *14"P_PSTITCH_FILE 
0 #CharString i27 *27"APP/P_STITCH/P_PSTITCH_FILE 
0 #CharString i15 *15"Failure Action: 
0 #CharString i17 *17"P_STITCH_MEAS_ERR 
0 #CharString i30 *30"APP/P_STITCH/P_STITCH_MEAS_ERR 
0 #CharString i11 *11"Auto Focus: 
0 #CharString i17 *17"P_STITCH_AUTO_FOC 
0 #CharString i30 *30"APP/P_STITCH/P_STITCH_AUTO_FOC 
0 #CharString i10 *10"Auto Tilt: 
0 #CharString i17 *17"P_STITCH_AUTO_TLT 
0 #CharString i30 *30"APP/P_STITCH/P_STITCH_AUTO_TLT 
0 #CharString i20 *20"Store Process Stats: 
0 #CharString i19 *19"P_STR_STCH_PROC_STS 
0 #CharString i32 *32"APP/P_STITCH/P_STR_STCH_PROC_STS 
0 #CharString i12 *12"Log Reports: 
0 #CharString i14 *14"P_STR_LOG_RPTS 
0 #CharString i27 *27"APP/P_STITCH/P_STR_LOG_RPTS 
0 #CharString i13 *13"Scanning Seq: 
0 #CharString i15 *15"P_STITCH_MOVMNT 
0 #CharString i28 *28"APP/P_STITCH/P_STITCH_MOVMNT 
0 #CharString i22 *22"Stitch Processed Data: 
0 #CharString i16 *16"P_STCH_PROC_DATA 
0 #CharString i29 *29"APP/P_STITCH/P_STCH_PROC_DATA 
0 #CharString i24 *24"Average Overlap Regions: 
0 #CharString i16 *16"P_STCH_AVG_OVRLP 
0 #CharString i29 *29"APP/P_STITCH/P_STCH_AVG_OVRLP 
0 #CharString i12 *12"Diagnostics: 
0 #CharString i11 *11"P_STCH_DIAG 
0 #CharString i24 *24"APP/P_STITCH/P_STCH_DIAG 
0 #CharString i16 *16"Auto Load Masks: 
0 #CharString i18 *18"P_AUTO_LD_STCH_MSK 
0 #CharString i31 *31"APP/P_STITCH/P_AUTO_LD_STCH_MSK 
0 #CharString i11 *11"Masks File: 
0 #CharString i16 *16"P_STCH_MASK_FILE 
0 #CharString i29 *29"APP/P_STITCH/P_STCH_MASK_FILE 
0 #CharString i7 *7"N Cols: 
0 #CharString i13 *13"P_STITCH_COLS 
0 #CharString i26 *26"APP/P_STITCH/P_STITCH_COLS 
0 #CharString i7 *7"N Rows: 
0 #CharString i13 *13"P_STITCH_ROWS 
0 #CharString i26 *26"APP/P_STITCH/P_STITCH_ROWS 
0 #CharString i12 *12"Overlap (%): 
0 #CharString i16 *16"P_STITCH_OVERLAP 
0 #CharString i29 *29"APP/P_STITCH/P_STITCH_OVERLAP 
0 #CharString i7 *7"Size X: 
0 #CharString i15 *15"P_STITCH_X_SIZE 
0 #CharString i28 *28"APP/P_STITCH/P_STITCH_X_SIZE 
0 #CharString i7 *7"Size Y: 
0 #CharString i15 *15"P_STITCH_Y_SIZE 
0 #CharString i28 *28"APP/P_STITCH/P_STITCH_Y_SIZE 
0 #CharString i13 *13"Inner Radius: 
0 #CharString i11 *11"P_INNER_RAD 
0 #CharString i24 *24"APP/P_STITCH/P_INNER_RAD 
0 #CharString i13 *13"Outer Radius: 
0 #CharString i11 *11"P_OUTER_RAD 
0 #CharString i24 *24"APP/P_STITCH/P_OUTER_RAD 
0 #CharString i21 *21"Remove Intensity Data 
0 #CharString i22 *22"P_STCH_REM_INTENS_DATA 
0 #CharString i35 *35"APP/P_STITCH/P_STCH_REM_INTENS_DATA 
0 #CharString i10 *10"Zip Stitch 
0 #CharString i9 *9"P_ZIPSCAN 
0 #CharString i13 *13"APP/P_ZIPSCAN 
0 #CharString i13 *13"Zip Distance: 
0 #CharString i10 *10"P_ZIP_DIST 
0 #CharString i24 *24"APP/P_ZIPSCAN/P_ZIP_DIST 
0 #CharString i16 *16"Auto Load Masks: 
0 #CharString i17 *17"P_AUTO_LD_ZIP_MSK 
0 #CharString i31 *31"APP/P_ZIPSCAN/P_AUTO_LD_ZIP_MSK 
0 #CharString i11 *11"Masks File: 
0 #CharString i15 *15"P_ZIP_MASK_FILE 
0 #CharString i29 *29"APP/P_ZIPSCAN/P_ZIP_MASK_FILE 
0 #CharString i9 *9"Zip File: 
0 #CharString i11 *11"P_PZIP_FILE 
0 #CharString i25 *25"APP/P_ZIPSCAN/P_PZIP_FILE 
0 #CharString i20 *20"Store Process Stats: 
0 #CharString i19 *19"P_STR_STCH_PROC_STS 
0 #CharString i33 *33"APP/P_ZIPSCAN/P_STR_STCH_PROC_STS 
0 #CharString i26 *26"Display Stitched Surfaces: 
0 #CharString i16 *16"P_DSP_STCH_SURFS 
0 #CharString i30 *30"APP/P_ZIPSCAN/P_DSP_STCH_SURFS 
0 #CharString i18 *18"Lower Overlap (%): 
0 #CharString i17 *17"P_ZIP_LWR_OVERLAP 
0 #CharString i31 *31"APP/P_ZIPSCAN/P_ZIP_LWR_OVERLAP 
0 #CharString i13 *13"Lower Size X: 
0 #CharString i16 *16"P_ZIP_LWR_X_SIZE 
0 #CharString i30 *30"APP/P_ZIPSCAN/P_ZIP_LWR_X_SIZE 
0 #CharString i13 *13"Lower Size Y: 
0 #CharString i16 *16"P_ZIP_LWR_Y_SIZE 
0 #CharString i30 *30"APP/P_ZIPSCAN/P_ZIP_LWR_Y_SIZE 
0 #CharString i19 *19"Use Lower Seq File: 
0 #CharString i22 *22"P_USE_LO_STCH_SEQ_FILE 
0 #CharString i36 *36"APP/P_ZIPSCAN/P_USE_LO_STCH_SEQ_FILE 
0 #CharString i15 *15"Lower Seq File: 
0 #CharString i15 *15"P_ZIPL_SEQ_FILE 
0 #CharString i29 *29"APP/P_ZIPSCAN/P_ZIPL_SEQ_FILE 
0 #CharString i25 *25"Lower Light Level Offset: 
0 #CharString i17 *17"P_ZIP_LWR_L_L_OFF 
0 #CharString i31 *31"APP/P_ZIPSCAN/P_ZIP_LWR_L_L_OFF 
0 #CharString i18 *18"Upper Overlap (%): 
0 #CharString i17 *17"P_ZIP_UPR_OVERLAP 
0 #CharString i31 *31"APP/P_ZIPSCAN/P_ZIP_UPR_OVERLAP 
0 #CharString i13 *13"Upper Size X: 
0 #CharString i16 *16"P_ZIP_UPR_X_SIZE 
0 #CharString i30 *30"APP/P_ZIPSCAN/P_ZIP_UPR_X_SIZE 
0 #CharString i13 *13"Upper Size Y: 
0 #CharString i16 *16"P_ZIP_UPR_Y_SIZE 
0 #CharString i30 *30"APP/P_ZIPSCAN/P_ZIP_UPR_Y_SIZE 
0 #CharString i19 *19"Use Upper Seq File: 
0 #CharString i22 *22"P_USE_UP_STCH_SEQ_FILE 
0 #CharString i36 *36"APP/P_ZIPSCAN/P_USE_UP_STCH_SEQ_FILE 
0 #CharString i15 *15"Upper Seq File: 
0 #CharString i15 *15"P_ZIPU_SEQ_FILE 
0 #CharString i29 *29"APP/P_ZIPSCAN/P_ZIPU_SEQ_FILE 
0 #CharString i15 *15"Upper Offset X: 
0 #CharString i15 *15"P_ZIP_UPR_X_OFF 
0 #CharString i29 *29"APP/P_ZIPSCAN/P_ZIP_UPR_X_OFF 
0 #CharString i15 *15"Upper Offset Y: 
0 #CharString i15 *15"P_ZIP_UPR_Y_OFF 
0 #CharString i29 *29"APP/P_ZIPSCAN/P_ZIP_UPR_Y_OFF 
0 #CharString i25 *25"Upper Light Level Offset: 
0 #CharString i17 *17"P_ZIP_UPR_L_L_OFF 
0 #CharString i31 *31"APP/P_ZIPSCAN/P_ZIP_UPR_L_L_OFF 
0 #CharString i21 *21"Remove Intensity Data 
0 #CharString i21 *21"P_ZIP_REM_INTENS_DATA 
0 #CharString i35 *35"APP/P_ZIPSCAN/P_ZIP_REM_INTENS_DATA 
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
0 #CharString i16 *16"Stage Positions: 
0 #CharString i11 *11"P_STAGE_POV 
0 #CharString i22 *22"APP/P_MISC/P_STAGE_POV 
0 #CharString i14 *14"Stage Readout: 
0 #CharString i15 *15"P_STAGE_READOUT 
0 #CharString i26 *26"APP/P_MISC/P_STAGE_READOUT 
0 #CharString i16 *16"SC Pattern List: 
0 #CharString i17 *17"P_SC_PATTERN_LIST 
0 #CharString i28 *28"APP/P_MISC/P_SC_PATTERN_LIST 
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
0 #CharString i7 *7"Scale:  
0 #CharString i7 *7"P_SCALE 
0 #CharString i26 *26"APP/D_SYNTH_FR_MAT/P_SCALE 
0 #CharString i14 *14"Tilt Fringes:  
0 #CharString i8 *8"P_TLT_FR 
0 #CharString i27 *27"APP/D_SYNTH_FR_MAT/P_TLT_FR 
0 #CharString i16 *16"Tilt Direction:  
0 #CharString i9 *9"P_TLT_DIR 
0 #CharString i28 *28"APP/D_SYNTH_FR_MAT/P_TLT_DIR 
0 #CharString i7 *7"Narrow: 
0 #CharString i8 *8"P_NARROW 
0 #CharString i27 *27"APP/D_SYNTH_FR_MAT/P_NARROW 
0 #CharString i12 *12"High Filter: 
0 #CharString i16 *16"P_LP_FILTER_MODE 
0 #CharString i35 *35"APP/D_ADV_TEXT_MAT/P_LP_FILTER_MODE 
0 #CharString i11 *11"Low Filter: 
0 #CharString i13 *13"P_FILTER_MODE 
0 #CharString i32 *32"APP/D_ADV_TEXT_MAT/P_FILTER_MODE 
0 #CharString i20 *20"High Filter Wavelen: 
0 #CharString i9 *9"P_LP_WAVE 
0 #CharString i28 *28"APP/D_ADV_TEXT_MAT/P_LP_WAVE 
0 #CharString i19 *19"Low Filter Wavelen: 
0 #CharString i13 *13"P_CUTOFF_WAVE 
0 #CharString i32 *32"APP/D_ADV_TEXT_MAT/P_CUTOFF_WAVE 
0 #CharString i17 *17"High Filter Freq: 
0 #CharString i9 *9"P_LP_FREQ 
0 #CharString i28 *28"APP/D_ADV_TEXT_MAT/P_LP_FREQ 
0 #CharString i16 *16"Low Filter Freq: 
0 #CharString i13 *13"P_CUTOFF_FREQ 
0 #CharString i32 *32"APP/D_ADV_TEXT_MAT/P_CUTOFF_FREQ 
0 #CharString i14 *14"Filter Cutoff: 
0 #CharString i15 *15"P_FILTER_CUTOFF 
0 #CharString i34 *34"APP/D_ADV_TEXT_MAT/P_FILTER_CUTOFF 
0 #CharString i12 *12"Filter Trim: 
0 #CharString i8 *8"P_F_TRIM 
0 #CharString i27 *27"APP/D_ADV_TEXT_MAT/P_F_TRIM 
0 #CharString i20 *20"Calc High Frequency: 
0 #CharString i9 *9"P_CALC_HI 
0 #CharString i28 *28"APP/D_ADV_TEXT_MAT/P_CALC_HI 
0 #CharString i19 *19"Calc Low Frequency: 
0 #CharString i9 *9"P_CALC_LO 
0 #CharString i28 *28"APP/D_ADV_TEXT_MAT/P_CALC_LO 
0 #CharString i12 *12"Volume Type: 
0 #CharString i10 *10"P_VOL_TYPE 
0 #CharString i29 *29"APP/D_ADV_TEXT_MAT/P_VOL_TYPE 
0 #CharString i12 *12"Filter Size: 
0 #CharString i13 *13"P_FILTER_SIZE 
0 #CharString i32 *32"APP/D_ADV_TEXT_MAT/P_FILTER_SIZE 
0 #CharString i12 *12"Filter Type: 
0 #CharString i13 *13"P_FILTER_TYPE 
0 #CharString i32 *32"APP/D_ADV_TEXT_MAT/P_FILTER_TYPE 
0 #CharString i5 *5"Trim: 
0 #CharString i10 *10"P_TRIM_CNT 
0 #CharString i29 *29"APP/D_ADV_TEXT_MAT/P_TRIM_CNT 
0 #CharString i10 *10"Trim Mode: 
0 #CharString i11 *11"P_TRIM_MODE 
0 #CharString i30 *30"APP/D_ADV_TEXT_MAT/P_TRIM_MODE 
0 #CharString i7 *7"Remove: 
0 #CharString i15 *15"P_REM_SURF_TYPE 
0 #CharString i34 *34"APP/D_ADV_TEXT_MAT/P_REM_SURF_TYPE 
0 #CharString i14 *14"Remove Spikes: 
0 #CharString i8 *8"P_SPIKES 
0 #CharString i27 *27"APP/D_ADV_TEXT_MAT/P_SPIKES 
0 #CharString i19 *19"Spike Height(xRMS): 
0 #CharString i11 *11"P_SPIKE_VAL 
0 #CharString i30 *30"APP/D_ADV_TEXT_MAT/P_SPIKE_VAL 
0 #CharString i10 *10"Fill Data: 
0 #CharString i11 *11"P_DATA_FILL 
0 #CharString i30 *30"APP/D_ADV_TEXT_MAT/P_DATA_FILL 
0 #CharString i14 *14"Data Fill Max: 
0 #CharString i15 *15"P_DATA_FILL_MAX 
0 #CharString i34 *34"APP/D_ADV_TEXT_MAT/P_DATA_FILL_MAX 
0 #CharString i10 *10"High Clip: 
0 #CharString i10 *10"P_HI_ZCLIP 
0 #CharString i29 *29"APP/D_ADV_TEXT_MAT/P_HI_ZCLIP 
0 #CharString i10 *10" Low Clip: 
0 #CharString i10 *10"P_LO_ZCLIP 
0 #CharString i29 *29"APP/D_ADV_TEXT_MAT/P_LO_ZCLIP 
0 #CharString i18 *18"Max Peaks/Valleys: 
0 #CharString i19 *19"P_MAX_PEAKS_VALLEYS 
0 #CharString i54 *54"APP/D_ADV_TEXT_MAT/D_PEAKS_VALLEYS/P_MAX_PEAKS_VALLEYS 
0 #CharString i15 *15"Reference Band: 
0 #CharString i16 *16"P_REFERENCE_BAND 
0 #CharString i51 *51"APP/D_ADV_TEXT_MAT/D_PEAKS_VALLEYS/P_REFERENCE_BAND 
0 #CharString i17 *17"Peak Upper Limit: 
0 #CharString i12 *12"P_PEAK_LIMIT 
0 #CharString i47 *47"APP/D_ADV_TEXT_MAT/D_PEAKS_VALLEYS/P_PEAK_LIMIT 
0 #CharString i19 *19"Valley Upper Limit: 
0 #CharString i14 *14"P_VALLEY_LIMIT 
0 #CharString i49 *49"APP/D_ADV_TEXT_MAT/D_PEAKS_VALLEYS/P_VALLEY_LIMIT 
0 #CharString i17 *17"Peak Lower Limit: 
0 #CharString i18 *18"P_PEAK_LOWER_LIMIT 
0 #CharString i53 *53"APP/D_ADV_TEXT_MAT/D_PEAKS_VALLEYS/P_PEAK_LOWER_LIMIT 
0 #CharString i19 *19"Valley Lower Limit: 
0 #CharString i20 *20"P_VALLEY_LOWER_LIMIT 
0 #CharString i55 *55"APP/D_ADV_TEXT_MAT/D_PEAKS_VALLEYS/P_VALLEY_LOWER_LIMIT 
0 #CharString i23 *23"Min Peaks/Valleys Area: 
0 #CharString i13 *13"P_MIN_PV_AREA 
0 #CharString i48 *48"APP/D_ADV_TEXT_MAT/D_PEAKS_VALLEYS/P_MIN_PV_AREA 
0 #CharString i23 *23"Max Peaks/Valleys Area: 
0 #CharString i13 *13"P_MAX_PV_AREA 
0 #CharString i48 *48"APP/D_ADV_TEXT_MAT/D_PEAKS_VALLEYS/P_MAX_PV_AREA 
0 #CharString i9 *9"Sort Key: 
0 #CharString i10 *10"P_SORT_KEY 
0 #CharString i45 *45"APP/D_ADV_TEXT_MAT/D_PEAKS_VALLEYS/P_SORT_KEY 
0 #CharString i15 *15"Sort Direction: 
0 #CharString i10 *10"P_SORT_DIR 
0 #CharString i45 *45"APP/D_ADV_TEXT_MAT/D_PEAKS_VALLEYS/P_SORT_DIR 
0 #CharString i24 *24"Calculate Shape Results: 
0 #CharString i11 *11"P_CALC_EXTS 
0 #CharString i46 *46"APP/D_ADV_TEXT_MAT/D_PEAKS_VALLEYS/P_CALC_EXTS 
0 #CharString i12 *12"Max Summits: 
0 #CharString i13 *13"P_MAX_SUMMITS 
0 #CharString i42 *42"APP/D_ADV_TEXT_MAT/D_SUMMITS/P_MAX_SUMMITS 
0 #CharString i10 *10"Threshold: 
0 #CharString i11 *11"P_THRESHOLD 
0 #CharString i40 *40"APP/D_ADV_TEXT_MAT/D_SUMMITS/P_THRESHOLD 
0 #CharString i12 *12"Cutoff Mode: 
0 #CharString i13 *13"P_CUTOFF_MODE 
0 #CharString i42 *42"APP/D_ADV_TEXT_MAT/D_SUMMITS/P_CUTOFF_MODE 
0 #CharString i20 *20"Relative Cutoff (%): 
0 #CharString i12 *12"P_REL_CUTOFF 
0 #CharString i41 *41"APP/D_ADV_TEXT_MAT/D_SUMMITS/P_REL_CUTOFF 
0 #CharString i16 *16"Absolute Cutoff: 
0 #CharString i12 *12"P_ABS_CUTOFF 
0 #CharString i41 *41"APP/D_ADV_TEXT_MAT/D_SUMMITS/P_ABS_CUTOFF 
0 #CharString i9 *9"Sort Key: 
0 #CharString i10 *10"P_SORT_KEY 
0 #CharString i39 *39"APP/D_ADV_TEXT_MAT/D_SUMMITS/P_SORT_KEY 
0 #CharString i15 *15"Sort Direction: 
0 #CharString i10 *10"P_SORT_DIR 
0 #CharString i39 *39"APP/D_ADV_TEXT_MAT/D_SUMMITS/P_SORT_DIR 
0 #CharString i11 *11"Auto Store: 
0 #CharString i21 *21"P_AUTO_SAVE_PROC_DATA 
0 #CharString i35 *35"APP/D_PROCESS/P_AUTO_SAVE_PROC_DATA 
0 #CharString i12 *12"Window Size: 
0 #CharString i20 *20"P_RSLTS_MEM_WNDW_SIZ 
0 #CharString i34 *34"APP/D_PROCESS/P_RSLTS_MEM_WNDW_SIZ 
4 #IdArray i4 $0 @1328 @1329 @1330 @1331 
4 #IdArray i4 $0 @1332 @1333 @1334 @0 
4 #IdArray i4 $0 @1335 @0 @0 @0 
0 #ActVwCfg @1 @0 @1336 @7 @0 l1966150 l2147450879 i0 i1 *9"Load Data *16"Courier New(-16) i0 i2 *0 
0 #ActVwCfg @1 @0 @1337 @7 @0 l1966180 l2147450879 i0 i1 *10"Align View *16"Courier New(-16) i0 i2 *0 
0 #ActVwCfg @1 @0 @1338 @7 @0 l1966210 l2147450879 i0 i1 *7"MEASURE *16"Courier New(-16) i0 i2 *0 
0 #ActVwCfg @1 @0 @1339 @7 @0 l1966240 l2147450879 i0 i1 *9"Save Data *16"Courier New(-16) i0 i2 *0 
0 #FcPlotVwCfg @1 @0 @1340 @8 @0 l13893694 l28836200 i0 i1 *17"Input Filled Plot *17"Input Filled Plot *0 *0" l2147450879 l2147450879 l2147450879 i0 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 @1341 @1342 @1343 i2 i0 c0 i1 c1 d0 d0 i0 i0 @1344 f50 f50 f50 f50 c0 i0 d0 i0 d0 
0 #HtNumVwCfg @1 @0 @1345 @8 @0 l43909200 l2147450879 i0 i1 *2"Iq *16"Courier New(-16) i3 i2 @1346 @1347 @0 i10 i2 c102 c1 c0 c0 d0 d0 @1348 @0 i1 c2 i16 i22 i23 
0 #HtNumVwCfg @1 @0 @1349 @8 @0 l43909250 l2147450879 i0 i1 *2"Ia *16"Courier New(-16) i3 i2 @1350 @1351 @0 i10 i2 c102 c1 c0 c0 d0 d0 @1352 @0 i1 c2 i16 i22 i23 
0 #D2PlotVwCfg @1 @0 @1353 @9 @0 l13894114 l49545396 i0 i1 *12"Profile Plot *12"Profile Plot *0 *0" l2147450879 l2147450879 l2147450879 i0 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 @1354 @1355 @1356 c0 i0 i0 i0 c0 c0 i0 d0 i0 d0 c0 i0 d0 i0 d0 c2 c1 c0 c0 c0 c0 c0 i1 d1 i0 i0 i1 i0 i0 i0 i1 
0 #CharString i15 *15"APP/B_LOAD_DATA 
0 #CharString i23 *23"APP/B_MISC/B_ALIGN_VIEW 
0 #CharString i13 *13"APP/B_MEASURE 
0 #CharString i15 *15"APP/B_SAVE_DATA 
0 #CharString i40 *40"APP/D_ADV_TEXT_MAT/D_I_PLOTS/D_I_FC_PLOT 
0 #FcCntrlPnlCfg @1 @0 @0 @0 @0 l2147450879 l2147450879 i1 i1 *17"Input Filled Plot *9"StdIconVw *0 *0" l2147450879 l2147450879 l2147450879 i1 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 
0 #LtUnitsMgr @0 i2 i0 i20 i19 i0 i0 i0 i101 i0 i0 i0 i0 
0 #HtUnitsMgr @0 i2 i0 i16 i22 i23 i0 i0 i0 i0 i0 i0 i0 
0 #OrdCltn @0 i0 i0 
0 #CharString i32 *32"APP/D_ADV_TEXT_MAT/D_INPUT/D_RMS 
0 #LimitsMgr d0 d0 d0 d0 d0 i0 i0 i0 i0 i0 i1 i1 i102 @0 
0 #ScalarLinMapMgr @0 i102 i0 i1 d1.7976931348623157e+308 d1.7976931348623157e+308 
0 #QDasRsltDataMgr i17 @0 d0 i0 d0 i0 d0 i0 d0 i0 
0 #CharString i31 *31"APP/D_ADV_TEXT_MAT/D_INPUT/D_RA 
0 #LimitsMgr d0 d0 d0 d0 d0 i0 i0 i0 i0 i0 i1 i1 i102 @0 
0 #ScalarLinMapMgr @0 i102 i0 i1 d1.7976931348623157e+308 d1.7976931348623157e+308 
0 #QDasRsltDataMgr i17 @0 d0 i0 d0 i0 d0 i0 d0 i0 
0 #CharString i38 *38"APP/D_ADV_TEXT_MAT/D_PH_SLC/D_SLC_PLOT 
0 #D2CntrlPnlCfg @1 @0 @0 @0 @0 l2147450879 l2147450879 i1 i1 *12"Profile Plot *9"StdIconVw *0 *0" l2147450879 l2147450879 l2147450879 i1 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 
0 #LtUnitsMgr @0 i2 i0 i20 i19 i0 i0 i0 i101 i0 i0 i0 i0 
0 #HtUnitsMgr @0 i2 i0 i16 i22 i23 i0 i0 i0 i0 i0 i0 i0 
