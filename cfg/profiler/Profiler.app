#AsciiFiler i3 
0 #AppVwCfg @0 @0 @0 @0 @2 l524296 l65536700 i0 i1 *0 *0 *0 *0 l2147450879 l2147450879 l2147450879 i0 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 *12"Profiler.app i1 @3 *9"StepHtApp i0 *0 *0 
4 #OrdCltn @4 i0 i4 
512 #OrdCltn @5 i0 i296 
4 #IdArray i4 $0 @6 @7 @8 @9 
512 #IdArray i512 $0 @10 @11 @12 @13 @14 @15 @16 @17 @18 @19 @20 @21 @22 @23 @24 @25 @26 @27 @28 @29 @30 @31 @32 @33 @34 @35 @36 @37 @38 @39 @40 @41 @42 @43 @44 @45 @46 @47 @48 @49 @50 @51 @52 @53 @54 @55 @56 @57 @58 @59 @60 @61 @62 @63 @64 @65 @66 @67 @68 @69 @70 @71 @72 @73 @74 @75 @76 @77 @78 @79 @80 @81 @82 @83 @84 @85 @86 @87 @88 @89 @90 @91 @92 @93 @94 @95 @96 @97 @98 @99 @100 @101 @102 @103 @104 @105 @106 @107 @108 @109 @110 @111 @112 @113 @114 @115 @116 @117 @118 @119 @120 @121 @122 @123 @124 @125 @126 @127 @128 @129 @130 @131 @132 @133 @134 @135 @136 @137 @138 @139 @140 @141 @142 @143 @144 @145 @146 @147 @148 @149 @150 @151 @152 @153 @154 @155 @156 @157 @158 @159 @160 @161 @162 @163 @164 @165 @166 @167 @168 @169 @170 @171 @172 @173 @174 @175 @176 @177 @178 @179 @180 @181 @182 @183 @184 @185 @186 @187 @188 @189 @190 @191 @192 @193 @194 @195 @196 @197 @198 @199 @200 @201 @202 @203 @204 @205 @206 @207 @208 @209 @210 @211 @212 @213 @214 @215 @216 @217 @218 @219 @220 @221 @222 @223 @224 @225 @226 @227 @228 @229 @230 @231 @232 @233 @234 @235 @236 @237 @238 @239 @240 @241 @242 @243 @244 @245 @246 @247 @248 @249 @250 @251 @252 @253 @254 @255 @256 @257 @258 @259 @260 @261 @262 @263 @264 @265 @266 @267 @268 @269 @270 @271 @272 @273 @274 @275 @276 @277 @278 @279 @280 @281 @282 @283 @284 @285 @286 @287 @288 @289 @290 @291 @292 @293 @294 @295 @296 @297 @298 @299 @300 @301 @302 @303 @304 @305 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 @0 
0 #PanelButtonVwCfg @1 @0 @306 @1 @0 l2147450879 l2147450879 i0 i1 *0" *16"Courier New(-16) i0 i2 @0 @0 *0 *0 *0 *0 c2 i0 i0 
0 #ParamVwCfg @1 @0 @307 @1 @308 l655390 l11796670 i0 i1 *8"Controls *8"Controls *0 *0" l2147450879 l2147450879 l2147450879 i0 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 
0 #DataVwCfg @1 @0 @309 @1 @310 l13107230 l51118490 i0 i1 *9"Steps Map *9"Steps Map *0 *0" l2147450879 l2147450879 l2147450879 i0 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 
0 #DataVwCfg @1 @0 @311 @1 @312 l13107650 l51118300 i0 i1 *13"Steps Profile *13"Steps Profile *0 *0" l2147450879 l2147450879 l2147450879 i0 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 
0 #MnuPC @0 @0 @313 @314 @315 i0 i0 i0 c2 
0 #SelPC @0 @0 @316 @317 @318 i0 i1 i1 c2 i-1 i1 i30 i0 
0 #SelPC @0 @0 @319 @320 @321 i0 i1 i0 c2 i0 i1 i16 i0 
0 #SelPC @0 @0 @322 @323 @324 i0 i0 i0 c2 i-1 i1 i4 i-1 
0 #NumPC @0 @0 @325 @326 @327 i0 i0 i0 c2 i0 @0 d0 d0 i0 d100 d0 i10 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @328 @329 @330 i0 i1 i0 c2 i1 i1 i2 i0 
0 #SelPC @0 @0 @331 @332 @333 i0 i1 i1 c2 i1 i0 i3 i0 
0 #SelPC @0 @0 @334 @335 @336 i0 i0 i0 c2 i-1 i1 i0 i-1 
0 #BoolPC @0 @0 @337 @338 @339 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @340 @341 @342 i0 i1 i0 c2 i0 i0 i0 
0 #NumPC @0 @0 @343 @344 @345 i0 i1 i0 c2 i0 @0 d0.5 d0.5 i0 d10 d0.125 i5 i3 i0 i1 i0 i0 
0 #NumPC @0 @0 @346 @347 @348 i0 i1 i1 c2 i15 @0 d6.4800000000000009e-07 d6.4800000000000009e-07 i0 d0.0001 d9.9999999999999995e-08 i10 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @349 @350 @351 i0 i1 i1 c2 i15 @0 d6.328e-07 d6.328e-07 i0 d0.0001 d9.9999999999999995e-08 i10 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @352 @353 @354 i0 i1 i1 c2 i15 @0 d6.328e-07 d6.328e-07 i0 d0.0001 d9.9999999999999995e-08 i10 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @355 @356 @357 i0 i1 i1 c2 i15 @0 d6.328e-07 d6.328e-07 i0 d0.0001 d9.9999999999999995e-08 i10 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @358 @359 @360 i0 i1 i1 c2 i15 @0 d6.328e-07 d6.328e-07 i0 d0.0001 d9.9999999999999995e-08 i10 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @361 @362 @363 i0 i1 i1 c2 i15 @0 d2.5000000000000004e-07 d2.5000000000000004e-07 i0 d9.9999999999999995e-07 d0 i10 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @364 @365 @366 i0 i1 i1 c2 i15 @0 d0 d0 i0 d9.9999999999999995e-07 d0 i10 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @367 @368 @369 i0 i1 i1 c2 i15 @0 d0 d0 i0 d9.9999999999999995e-07 d0 i10 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @370 @371 @372 i0 i1 i1 c2 i15 @0 d0 d0 i0 d9.9999999999999995e-07 d0 i10 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @373 @374 @375 i0 i1 i1 c2 i15 @0 d0 d0 i0 d9.9999999999999995e-07 d0 i10 i4 i0 i1 i0 i0 
0 #StrPC @0 @0 @376 @377 @378 i1 i1 i0 c2 *0" *0" i11 i11 
0 #StrPC @0 @0 @379 @380 @381 i1 i1 i0 c2 *0" *0" i11 i11 
0 #MnuPC @0 @0 @382 @383 @384 i0 i0 i0 c2 
0 #SelPC @0 @0 @385 @386 @387 i0 i1 i0 c2 i0 i1 i6 i0 
0 #SelPC @0 @0 @388 @389 @390 i0 i1 i0 c2 i0 i1 i14 i0 
0 #SelPC @0 @0 @391 @392 @393 i0 i1 i0 c2 i1 i1 i8 i0 
0 #SelPC @0 @0 @394 @395 @396 i0 i1 i0 c2 i-1 i1 i29 i0 
0 #BoolPC @0 @0 @397 @398 @399 i0 i1 i0 c2 i1 i1 i0 
0 #NumPC @0 @0 @400 @401 @402 i0 i1 i0 c2 i18 @0 d1000 d1000 i0 d20000 d75 i4 i0 i0 i1 i0 i0 
0 #StrPC @0 @0 @403 @404 @405 i0 i1 i1 c2 *0" *0" i7 i7 
0 #BoolPC @0 @0 @406 @407 @408 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @409 @410 @411 i0 i1 i0 c2 i1 i1 i0 
0 #NumPC @0 @0 @412 @413 @414 i0 i1 i0 c2 i0 @0 d0 d0 i0 d62 d0 i2 i0 i0 i0 i0 i0 
0 #BoolPC @0 @0 @415 @416 @417 i0 i1 i0 c2 i1 i1 i0 
0 #SelPC @0 @0 @418 @419 @420 i0 i1 i0 c2 i1 i0 i19 i0 
0 #SelPC @0 @0 @421 @422 @423 i0 i1 i0 c2 i1 i1 i6 i0 
0 #BoolPC @0 @0 @424 @425 @426 i0 i1 i0 c2 i0 i0 i0 
0 #NumPC @0 @0 @427 @428 @429 i0 i1 i0 c0 i0 @0 d-1 d-1 i0 d15 d-1 i3 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @430 @431 @432 i0 i1 i0 c2 i0 i0 i4 i0 
0 #NumPC @0 @0 @433 @434 @435 i0 i1 i0 c2 i0 @0 d50 d50 i0 d255 d0 i3 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @436 @437 @438 i0 i1 i0 c2 i0 @0 d80.392156862745097 d80.392156862745097 i0 d100 d0 i5 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @439 @440 @441 i0 i1 i0 c2 i0 @0 d0 d0 i0 d10 d0 i4 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @442 @443 @444 i0 i1 i0 c2 i0 @0 d0.20000000000000001 d0.20000000000000001 i0 d1 d0 i4 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @445 @446 @447 i0 i1 i0 c2 i0 @0 d4 d4 i0 d1.7976931348623157e+308 d0 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @448 @449 @450 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @451 @452 @453 i0 i1 i0 c2 i0 @0 d50 d50 i0 d255 d0 i3 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @454 @455 @456 i0 i1 i0 c2 i0 @0 d80.392156862745097 d80.392156862745097 i0 d100 d0 i5 i1 i0 i1 i0 i0 
0 #BoolPC @0 @0 @457 @458 @459 i0 i1 i0 c2 i1 i1 i0 
0 #NumPC @0 @0 @460 @461 @462 i0 i1 i1 c2 i0 @0 d0 d0 i0 d4095 d0 i5 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @463 @464 @465 i0 i1 i0 c2 i0 @0 d1 d1 i0 d2 d0.125 i5 i3 i0 i1 i0 i0 
0 #NumPC @0 @0 @466 @467 @468 i0 i1 i0 c2 i0 @0 d15 d15 i0 d100 d0.001 i6 i3 i0 i1 i0 i0 
0 #NumPC @0 @0 @469 @470 @471 i0 i1 i0 c2 i0 @0 d50 d50 i0 d999999 d0 i4 i0 i0 i1 i0 i0 
0 #BoolPC @0 @0 @472 @473 @474 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @475 @476 @477 i0 i1 i0 c2 i0 i0 i0 
0 #SelPC @0 @0 @478 @479 @480 i0 i1 i0 c2 i8 i1 i2 i0 
0 #BoolPC @0 @0 @481 @482 @483 i0 i1 i0 c0 i1 i1 i0 
0 #BoolPC @0 @0 @484 @485 @486 i0 i1 i0 c0 i1 i1 i0 
0 #MnuPC @0 @0 @487 @488 @489 i0 i0 i0 c2 
0 #NumPC @0 @0 @490 @491 @492 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @493 @494 @495 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @496 @497 @498 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i0 i1 i1 i0 i0 
0 #SelPC @0 @0 @499 @500 @501 i0 i1 i0 c2 i1 i0 i3 i1 
0 #SelPC @0 @0 @502 @503 @504 i0 i1 i0 c2 i0 i0 i3 i0 
0 #NumPC @0 @0 @505 @506 @507 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @508 @509 @510 i0 i1 i0 c2 i0 i0 i7 i0 
0 #NumPC @0 @0 @511 @512 @513 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1024 d0 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @514 @515 @516 i0 i1 i0 c2 i0 @0 d100 d100 i0 d100 d1 i4 i0 i0 i1 i0 i0 
0 #BoolPC @0 @0 @517 @518 @519 i0 i1 i0 c2 i0 i0 i0 
0 #SelPC @0 @0 @520 @521 @522 i0 i1 i0 c2 i1 i1 i6 i1 
0 #SelPC @0 @0 @523 @524 @525 i0 i1 i0 c2 i-1 i1 i7 i0 
0 #NumPC @0 @0 @526 @527 @528 i0 i1 i0 c2 i0 @0 d10 d10 i0 d100 d1 i3 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @529 @530 @531 i0 i1 i0 c2 i0 i0 i4 i0 
0 #SelPC @0 @0 @532 @533 @534 i0 i1 i0 c2 i0 i0 i9 i0 
0 #FNamePC @0 @0 @535 @536 @537 i0 i1 i0 c2 *13"MyRegions.rgn *13"MyRegions.rgn i20 i20 
0 #BoolPC @0 @0 @538 @539 @540 i0 i1 i0 c0 i0 i0 i0 
0 #BoolPC @0 @0 @541 @542 @543 i0 i1 i0 c2 i0 i0 i0 
0 #SelPC @0 @0 @544 @545 @546 i0 i1 i0 c2 i0 i0 i14 i0 
0 #NumPC @0 @0 @547 @548 @549 i0 i1 i0 c2 i0 @0 d20 d20 i0 d10000000 d7 i7 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @550 @551 @552 i0 i1 i0 c2 i0 @0 d10000000 d10000000 i0 d10000000 d7 i7 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @553 @554 @555 i0 i1 i0 c2 i0 @0 d0 d0 i0 d100 d0 i3 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @556 @557 @558 i0 i1 i0 c2 i0 @0 d10 d10 i0 d100 d0 i3 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @559 @560 @561 i0 i1 i0 c2 i0 i0 i6 i0 
0 #SelPC @0 @0 @562 @563 @564 i0 i1 i0 c2 i0 i0 i8 i0 
0 #SelPC @0 @0 @565 @566 @567 i0 i1 i0 c2 i0 i0 i3 i0 
0 #SelPC @0 @0 @568 @569 @570 i0 i1 i0 c2 i1 i1 i14 i1 
0 #NumPC @0 @0 @571 @572 @573 i0 i1 i0 c2 i0 @0 d60 d60 i0 d100 d0 i3 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @574 @575 @576 i0 i1 i0 c2 i0 i1 i6 i0 
0 #SelPC @0 @0 @577 @578 @579 i0 i1 i0 c2 i0 i0 i4 i0 
0 #StrPC @0 @0 @580 @581 @582 i0 i1 i0 c2 *0" *0" i260 i32 
0 #BoolPC @0 @0 @583 @584 @585 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @586 @587 @588 i0 i1 i0 c2 i0 i0 i0 
0 #SurfSelPC @0 @0 @589 @590 @591 i0 i1 i0 c2 i0 i1 i8 i0 
0 #SelPC @0 @0 @592 @593 @594 i0 i1 i0 c2 i0 i0 i8 i0 
0 #MnuPC @0 @0 @595 @596 @597 i0 i0 i0 c2 
0 #SelPC @0 @0 @598 @599 @600 i0 i1 i0 c2 i0 i1 i7 i0 
0 #NumPC @0 @0 @601 @602 @603 i0 i1 i0 c2 i0 @0 d1 d1 i0 d10 d0.10000000000000001 i8 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @604 @605 @606 i0 i1 i0 c2 i0 @0 d0 d0 i0 d10 d-10 i8 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @607 @608 @609 i0 i1 i0 c2 i15 @0 d0 d0 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @610 @611 @612 i0 i1 i0 c2 i0 @0 d1 d1 i0 d10 d0.10000000000000001 i8 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @613 @614 @615 i0 i1 i0 c2 i0 @0 d0 d0 i0 d10 d-10 i8 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @616 @617 @618 i0 i1 i0 c2 i15 @0 d0 d0 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i10 i2 i0 i1 i0 i0 
0 #BoolPC @0 @0 @619 @620 @621 i0 i1 i0 c0 i0 i0 i0 
0 #MnuPC @0 @0 @622 @623 @624 i0 i0 i0 c2 
0 #BoolPC @0 @0 @625 @626 @627 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @628 @629 @630 i0 i1 i0 c2 *10"SysErr.dat *10"SysErr.dat i20 i20 
0 #StrPC @0 @0 @631 @632 @633 i0 i1 i0 c2 *2".\ *2".\ i256 i40 
0 #SelPC @0 @0 @634 @635 @636 i0 i1 i0 c2 i0 i1 i21 i0 
0 #StrPC @0 @0 @637 @638 @639 i0 i1 i0 c2 *11"SnapErr.txt *11"SnapErr.txt i20 i20 
0 #SelPC @0 @0 @640 @641 @642 i0 i1 i0 c2 i3 i1 i11 i2 
0 #MnuPC @0 @0 @643 @644 @645 i0 i0 i0 c2 
0 #BoolPC @0 @0 @646 @647 @648 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @649 @650 @651 i0 i1 i0 c2 *17"IntensDarkRef.dat *17"IntensDarkRef.dat i41 i20 
0 #FNamePC @0 @0 @652 @653 @654 i0 i1 i0 c2 *16"IntensSysErr.dat *16"IntensSysErr.dat i41 i20 
0 #StrPC @0 @0 @655 @656 @657 i0 i1 i0 c2 *2".\ *2".\ i80 i40 
0 #MnuPC @0 @0 @658 @659 @660 i0 i0 i0 c2 
0 #SelPC @0 @0 @661 @662 @663 i0 i1 i0 c2 i1 i1 i11 i1 
0 #BoolPC @0 @0 @664 @665 @666 i0 i1 i0 c2 i0 i0 i0 
0 #FName1PC @0 @0 @667 @668 @669 i0 i1 i0 c2 *13"MyData000.dat *13"MyData000.dat i20 i20 c0 c0 
0 #DirNamePC @0 @0 @670 @671 @672 i0 i1 i0 c2 *2".\ *2".\ i80 i40 
0 #SelPC @0 @0 @673 @674 @675 i0 i1 i0 c2 i2 i1 i11 i0 
0 #NumPC @0 @0 @676 @677 @678 i0 i1 i0 c2 i0 @0 d1 d1 i0 d1.7976931348623157e+308 d1 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @679 @680 @681 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i4 i0 i0 i1 i0 i0 
0 #TimePC @0 @0 @682 @683 @684 i0 i1 i0 c2 d0 d0 i0 
0 #TimePC @0 @0 @685 @686 @687 i0 i1 i0 c2 d0 d0 i0 
0 #FName1PC @0 @0 @688 @689 @690 i0 i1 i0 c2 *12"MyScript.scr *12"MyScript.scr i20 i20 c0 c0 
0 #StrPC @0 @0 @691 @692 @693 i0 i1 i0 c0 *0" *0" i60 i60 
0 #MnuPC @0 @0 @694 @695 @696 i0 i0 i0 c2 
0 #BoolPC @0 @0 @697 @698 @699 i0 i1 i0 c2 i0 i0 i0 
0 #SelPC @0 @0 @700 @701 @702 i0 i1 i0 c2 i1 i1 i8 i0 
0 #NumPC @0 @0 @703 @704 @705 i0 i1 i0 c2 i16 @0 d600 d600 i0 d1000 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @706 @707 @708 i0 i1 i0 c2 i0 @0 d0 d0 i0 d100 d-100 i5 i1 i0 i1 i0 i0 
0 #NumPC @0 @0 @709 @710 @711 i0 i1 i0 c2 i0 @0 d2 d2 i0 d100 d0.001 i6 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @712 @713 @714 i0 i1 i0 c2 i0 @0 d10 d10 i0 d100 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @715 @716 @717 i0 i1 i0 c2 i16 @0 d1000 d1000 i0 d20000 d50 i10 i2 i0 i1 i0 i0 
0 #SelPC @0 @0 @718 @719 @720 i0 i1 i0 c2 i3 i1 i3 i1 
0 #NumPC @0 @0 @721 @722 @723 i0 i1 i0 c2 i16 @0 d20000 d20000 i0 d100000 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @724 @725 @726 i0 i1 i0 c2 i16 @0 d0 d0 i0 d100000 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @727 @728 @729 i0 i1 i0 c2 i16 @0 d0 d0 i0 d100000 d-100000 i10 i2 i0 i1 i0 i0 
0 #SelPC @0 @0 @730 @731 @732 i0 i1 i0 c2 i0 i0 i6 i0 
0 #NumPC @0 @0 @733 @734 @735 i0 i1 i0 c2 i0 @0 d1 d1 i0 d100 d0 i4 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @736 @737 @738 i0 i1 i0 c2 i0 i0 i7 i0 
0 #SelPC @0 @0 @739 @740 @741 i0 i1 i0 c2 i0 i1 i14 i0 
0 #NumPC @0 @0 @742 @743 @744 i0 i1 i0 c2 i14 @0 d0 d0 i0 d1 d-1 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @745 @746 @747 i0 i1 i0 c2 i14 @0 d0 d0 i0 d1 d-1 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @748 @749 @750 i0 i1 i0 c2 i0 @0 d0 d0 i0 d5 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @751 @752 @753 i0 i1 i0 c2 i14 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i10 i2 i1 i1 i0 i0 
0 #NumPC @0 @0 @754 @755 @756 i0 i1 i0 c2 i14 @0 d1.7976931348623157e+308 d1.7976931348623157e+308 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i10 i2 i1 i1 i0 i0 
0 #NumPC @0 @0 @757 @758 @759 i0 i1 i0 c2 i0 @0 d100 d100 i0 d100 d0 i4 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @760 @761 @762 i0 i1 i0 c2 i0 i1 i12 i0 
0 #MnuPC @0 @0 @763 @764 @765 i0 i0 i0 c2 
0 #BoolPC @0 @0 @766 @767 @768 i0 i1 i0 c2 i0 i0 i0 
0 #SelPC @0 @0 @769 @770 @771 i0 i1 i0 c2 i1 i1 i8 i0 
0 #NumPC @0 @0 @772 @773 @774 i0 i1 i0 c2 i0 @0 d2 d2 i0 d100 d0.001 i6 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @775 @776 @777 i0 i1 i0 c2 i33 @0 d0 d0 i0 d2 d-2 i7 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @778 @779 @780 i0 i1 i0 c2 i33 @0 d0 d0 i0 d2 d-2 i7 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @781 @782 @783 i0 i1 i0 c2 i33 @0 d0.01 d0.01 i0 d2 d0 i7 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @784 @785 @786 i0 i1 i0 c2 i33 @0 d0.01 d0.01 i0 d2 d0 i7 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @787 @788 @789 i0 i1 i0 c2 i33 @0 d0 d0 i0 d0.25 d-0.25 i7 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @790 @791 @792 i0 i1 i0 c2 i33 @0 d0 d0 i0 d0.25 d-0.25 i7 i4 i0 i1 i0 i0 
0 #NumPC @0 @0 @793 @794 @795 i0 i1 i0 c2 i0 @0 d20 d20 i0 d100 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @796 @797 @798 i0 i1 i0 c2 i33 @0 d1.6000000000000001 d1.6000000000000001 i0 d2 d0.01 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @799 @800 @801 i0 i1 i0 c2 i0 @0 d1 d1 i0 d10 d1 i3 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @802 @803 @804 i0 i1 i0 c2 i33 @0 d2 d2 i0 d4 d0 i10 i2 i0 i1 i0 i0 
0 #SelPC @0 @0 @805 @806 @807 i0 i1 i0 c2 i0 i1 i14 i0 
0 #MnuPC @0 @0 @808 @809 @810 i0 i0 i0 c2 
0 #BoolPC @0 @0 @811 @812 @813 i0 i1 i0 c2 i1 i1 i0 
0 #BoolPC @0 @0 @814 @815 @816 i0 i1 i0 c2 i1 i1 i0 
0 #BoolPC @0 @0 @817 @818 @819 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @820 @821 @822 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @823 @824 @825 i0 i1 i0 c2 *8"Step.mas *8"Step.mas i20 i20 
0 #DirNamePC @0 @0 @826 @827 @828 i0 i1 i0 c2 *0" *0" i80 i40 
0 #MnuPC @0 @0 @829 @830 @831 i0 i0 i0 c2 
0 #BoolPC @0 @0 @832 @833 @834 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @835 @836 @837 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @838 @839 @840 i0 i1 i0 c2 *10"MyFids.fid *10"MyFids.fid i20 i20 
0 #DirNamePC @0 @0 @841 @842 @843 i0 i1 i0 c2 *2".\ *2".\ i80 i40 
0 #MnuPC @0 @0 @844 @845 @846 i0 i0 i0 c2 
0 #BoolPC @0 @0 @847 @848 @849 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @850 @851 @852 i0 i1 i0 c2 *13"MyPattern.pat *13"MyPattern.pat i20 i20 
0 #FNamePC @0 @0 @853 @854 @855 i0 i1 i0 c2 *13"MyPattern.pat *13"MyPattern.pat i20 i20 
0 #BoolPC @0 @0 @856 @857 @858 i0 i1 i0 c2 i0 i0 i0 
0 #NumPC @0 @0 @859 @860 @861 i0 i1 i0 c2 i0 @0 d0 d0 i0 d99 d0 i3 i0 i0 i1 i0 i0 
0 #SelPC @0 @0 @862 @863 @864 i0 i1 i0 c2 i2 i0 i7 i0 
0 #SelPC @0 @0 @865 @866 @867 i0 i1 i0 c2 i0 i1 i15 i0 
0 #NumPC @0 @0 @868 @869 @870 i0 i1 i0 c2 i0 @0 d1 d1 i0 d5 d1 i3 i0 i0 i1 i0 i0 
0 #BoolPC @0 @0 @871 @872 @873 i0 i1 i0 c0 i0 i0 i0 
0 #SelPC @0 @0 @874 @875 @876 i0 i1 i0 c2 i0 i1 i10 i0 
0 #FNamePC @0 @0 @877 @878 @879 i0 i1 i0 c2 *12"MyScript.scr *12"MyScript.scr i20 i20 
0 #MnuPC @0 @0 @880 @881 @882 i0 i0 i0 c2 
0 #SelPC @0 @0 @883 @884 @885 i0 i1 i0 c2 i1 i1 i20 i1 
0 #BoolPC @0 @0 @886 @887 @888 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @889 @890 @891 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @892 @893 @894 i0 i1 i0 c2 *10"stitch.seq *10"stitch.seq i20 i20 
0 #StrPC @0 @0 @895 @896 @897 i0 i1 i0 c2 *0" *0" i20 i20 
0 #SelPC @0 @0 @898 @899 @900 i0 i1 i0 c2 i0 i1 i8 i0 
0 #SelPC @0 @0 @901 @902 @903 i0 i1 i0 c2 i0 i1 i22 i0 
0 #SelPC @0 @0 @904 @905 @906 i0 i1 i0 c2 i0 i0 i22 i0 
0 #BoolPC @0 @0 @907 @908 @909 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @910 @911 @912 i0 i1 i0 c2 i0 i0 i0 
0 #SelPC @0 @0 @913 @914 @915 i0 i1 i0 c2 i0 i0 i4 i0 
0 #BoolPC @0 @0 @916 @917 @918 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @919 @920 @921 i0 i1 i0 c2 i1 i1 i0 
0 #BoolPC @0 @0 @922 @923 @924 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @925 @926 @927 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @928 @929 @930 i0 i1 i0 c2 *10"stitch.mas *10"stitch.mas i20 i20 
0 #NumPC @0 @0 @931 @932 @933 i0 i1 i0 c2 i0 @0 d2 d2 i0 d50 d1 i2 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @934 @935 @936 i0 i1 i0 c2 i0 @0 d2 d2 i0 d50 d1 i2 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @937 @938 @939 i0 i1 i0 c2 i0 @0 d25 d25 i0 d90 d10 i2 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @940 @941 @942 i0 i1 i0 c2 i15 @0 d0.01 d0.01 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @943 @944 @945 i0 i1 i0 c2 i15 @0 d0.01 d0.01 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @946 @947 @948 i0 i1 i0 c2 i15 @0 d0.01 d0.01 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @949 @950 @951 i0 i1 i0 c2 i15 @0 d0.01 d0.01 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #BoolPC @0 @0 @952 @953 @954 i0 i1 i0 c2 i0 i0 i0 
0 #MnuPC @0 @0 @955 @956 @957 i0 i0 i0 c2 
0 #NumPC @0 @0 @958 @959 @960 i0 i1 i0 c2 i15 @0 d0.01 d0.01 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i10 i2 i0 i1 i0 i0 
0 #BoolPC @0 @0 @961 @962 @963 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @964 @965 @966 i0 i1 i0 c2 *7"zip.mas *7"zip.mas i20 i20 
0 #StrPC @0 @0 @967 @968 @969 i0 i1 i0 c2 *0" *0" i20 i20 
0 #BoolPC @0 @0 @970 @971 @972 i0 i1 i0 c2 i0 i0 i0 
0 #BoolPC @0 @0 @973 @974 @975 i0 i1 i0 c2 i0 i0 i0 
0 #NumPC @0 @0 @976 @977 @978 i0 i1 i0 c2 i0 @0 d25 d25 i0 d90 d10 i2 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @979 @980 @981 i0 i1 i0 c2 i15 @0 d0.01 d0.01 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @982 @983 @984 i0 i1 i0 c2 i15 @0 d0.01 d0.01 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #BoolPC @0 @0 @985 @986 @987 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @988 @989 @990 i0 i1 i0 c2 *8"zipl.seq *8"zipl.seq i20 i20 
0 #NumPC @0 @0 @991 @992 @993 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i3 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @994 @995 @996 i0 i1 i0 c2 i0 @0 d25 d25 i0 d90 d10 i2 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @997 @998 @999 i0 i1 i0 c2 i15 @0 d0.01 d0.01 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @1000 @1001 @1002 i0 i1 i0 c2 i15 @0 d0.01 d0.01 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #BoolPC @0 @0 @1003 @1004 @1005 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @1006 @1007 @1008 i0 i1 i0 c2 *8"zipu.seq *8"zipu.seq i20 i20 
0 #NumPC @0 @0 @1009 @1010 @1011 i0 i1 i0 c2 i15 @0 d0.01 d0.01 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @1012 @1013 @1014 i0 i1 i0 c2 i15 @0 d0.01 d0.01 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @1015 @1016 @1017 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d-1.7976931348623157e+308 i3 i0 i0 i1 i0 i0 
0 #BoolPC @0 @0 @1018 @1019 @1020 i0 i1 i0 c2 i0 i0 i0 
0 #MnuPC @0 @0 @1021 @1022 @1023 i0 i0 i0 c2 
0 #BoolPC @0 @0 @1024 @1025 @1026 i0 i1 i0 c2 i0 i0 i0 
0 #FNamePC @0 @0 @1027 @1028 @1029 i0 i1 i0 c2 *12"MyScript.scr *12"MyScript.scr i20 i20 
0 #MnuPC @0 @0 @1030 @1031 @1032 i0 i0 i0 c2 
0 #SelPC @0 @0 @1033 @1034 @1035 i0 i1 i0 c2 i9001 i0 i8 i1 
0 #SelPC @0 @0 @1036 @1037 @1038 i0 i1 i0 c2 i5000 i1 i7 i0 
0 #SelPC @0 @0 @1039 @1040 @1041 i0 i1 i0 c2 i5100 i1 i10 i0 
0 #SelPC @0 @0 @1042 @1043 @1044 i0 i1 i0 c2 i2001 i1 i3 i1 
0 #SelPC @0 @0 @1045 @1046 @1047 i0 i1 i0 c2 i5202 i1 i3 i2 
0 #SelPC @0 @0 @1048 @1049 @1050 i0 i1 i0 c2 i5006 i0 i3 i0 
0 #NumPC @0 @0 @1051 @1052 @1053 i0 i1 i0 c2 i0 @0 d30 d30 i0 d1.7976931348623157e+308 d10 i10 i0 i0 i1 i0 i0 
0 #MnuPC @0 @0 @1054 @1055 @1056 i0 i0 i0 c2 
0 #NumPC @0 @0 @1057 @1058 @1059 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i7 i3 i0 i1 i0 i0 
0 #NumPC @0 @0 @1060 @1061 @1062 i0 i1 i0 c2 i15 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @1063 @1064 @1065 i0 i1 i0 c2 i0 @0 d1 d1 i0 d1.7976931348623157e+308 d0 i8 i6 i0 i1 i0 i0 
0 #NumPC @0 @0 @1066 @1067 @1068 i0 i1 i0 c2 i15 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @1069 @1070 @1071 i0 i1 i0 c2 i15 @0 d0.0050000000000000001 d0.0050000000000000001 i0 d10 d0.0035000000000000001 i10 i2 i0 i1 i0 i0 
0 #NumPC @0 @0 @1072 @1073 @1074 i0 i1 i0 c2 i15 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i2 i0 i1 i0 i0 
0 #SerNumPC @0 @0 @1075 @1076 @1077 i0 i0 i0 c2 *0 *0 i39 i39 c0 c0 
0 #StrPC @0 @0 @1078 @1079 @1080 i0 i0 i0 c2 *0 *0 i39 i39 
0 #SerNumPC @0 @0 @1081 @1082 @1083 i0 i0 i0 c2 *0 *0 i39 i39 c0 c0 
0 #NumPC @0 @0 @1084 @1085 @1086 i0 i1 i0 c2 i0 @0 d0 d0 i0 d99999999 d0 i8 i0 i0 i1 i0 i0 
0 #StrPC @0 @0 @1087 @1088 @1089 i0 i0 i0 c2 *0 *0 i15 i15 
0 #StrPC @0 @0 @1090 @1091 @1092 i0 i0 i0 c2 *0 *0 i81 i81 
0 #SelPC @0 @0 @1093 @1094 @1095 i0 i1 i0 c2 i0 i0 i14 i0 
0 #SelPC @0 @0 @1096 @1097 @1098 i0 i1 i0 c2 i1 i1 i9 i1 
0 #StrPC @0 @0 @1099 @1100 @1101 i0 i0 i0 c2 *0 *0 i60 i60 
0 #SelPC @0 @0 @1102 @1103 @1104 i0 i1 i0 c2 i0 i0 i3 i0 
0 #BoolPC @0 @0 @1105 @1106 @1107 i0 i1 i0 c2 i0 i0 i0 
0 #StrPC @0 @0 @1108 @1109 @1110 i0 i0 i0 c2 *0 *0 i27 i27 
0 #StrPC @0 @0 @1111 @1112 @1113 i0 i0 i0 c0 *0 *0 i20 i20 
0 #BoolPC @0 @0 @1114 @1115 @1116 i0 i1 i0 c0 i1 i1 i0 
0 #MnuPC @0 @0 @1117 @1118 @1119 i0 i0 i0 c2 
0 #ParamCell @0 @0 @1120 @1121 @1122 i0 i0 i0 c2 
0 #MnuPC @0 @0 @1123 @1124 @1125 i0 i0 i0 c2 
0 #SelPC @0 @0 @1126 @1127 @1128 i0 i1 i0 c2 i2 i1 i7 i0 
0 #SelPC @0 @0 @1129 @1130 @1131 i0 i1 i0 c2 i2 i0 i7 i0 
0 #SelPC @0 @0 @1132 @1133 @1134 i0 i1 i0 c2 i2 i1 i7 i0 
0 #SelPC @0 @0 @1135 @1136 @1137 i0 i1 i0 c2 i4 i0 i6 i0 
0 #SelPC @0 @0 @1138 @1139 @1140 i0 i1 i0 c2 i2 i1 i7 i2 
0 #SelPC @0 @0 @1141 @1142 @1143 i0 i1 i0 c2 i2 i0 i7 i0 
0 #NumPC @0 @0 @1144 @1145 @1146 i0 i1 i1 c2 i15 @0 d6.4800000000000009e-07 d6.4800000000000009e-07 i0 d0.0001 d9.9999999999999995e-08 i10 i2 i0 i1 i0 i0 
0 #MousePC @0 @0 @1147 @1148 @1149 i0 i0 i0 c0 
0 #NumPC @0 @0 @1150 @1151 @1152 i0 i1 i0 c2 i0 @0 d1 d1 i0 d100 d0 i3 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @1153 @1154 @1155 i0 i1 i0 c2 i0 @0 d2 d2 i0 d50 d1 i3 i0 i0 i1 i0 i0 
0 #MnuPC @0 @0 @1156 @1157 @1158 i0 i0 i0 c2 
0 #NumPC @0 @0 @1159 @1160 @1161 i0 i1 i0 c2 i0 @0 d0 d0 i0 d100 d0 i4 i0 i0 i1 i0 i0 
0 #NumPC @0 @0 @1162 @1163 @1164 i0 i1 i0 c2 i15 @0 d1.0000000000000001e-09 d1.0000000000000001e-09 i0 d1.7976931348623157e+308 d1.0000000000000001e-09 i12 i5 i0 i1 i0 i0 
0 #NumPC @0 @0 @1165 @1166 @1167 i0 i1 i0 c2 i0 @0 d1 d1 i0 d9999 d1 i4 i0 i1 i1 i0 i0 
0 #SelPC @0 @0 @1168 @1169 @1170 i0 i1 i0 c2 i0 i0 i4 i0 
0 #MnuPC @0 @0 @1171 @1172 @1173 i0 i0 i0 c2 
0 #ParamCell @0 @0 @1174 @1175 @1176 i0 i0 i0 c2 
0 #MnuPC @0 @0 @1177 @1178 @1179 i0 i0 i0 c2 
0 #BoolPC @0 @0 @1180 @1181 @1182 i0 i1 i0 c2 i0 i0 i0 
0 #SelPC @0 @0 @1183 @1184 @1185 i0 i1 i0 c0 i0 i0 i10 i0 
0 #FNamePC @0 @0 @1186 @1187 @1188 i0 i1 i0 c2 *12"MyScript.scr *12"MyScript.scr i20 i20 
0 #SelPC @0 @0 @1189 @1190 @1191 i0 i1 i0 c2 i1 i1 i8 i0 
0 #SelPC @0 @0 @1192 @1193 @1194 i0 i1 i0 c2 i0 i0 i13 i0 
0 #SelPC @0 @0 @1195 @1196 @1197 i0 i1 i0 c2 i0 i1 i7 i0 
0 #NumPC @0 @0 @1198 @1199 @1200 i0 i1 i0 c2 i0 @0 d0 d0 i0 d1.7976931348623157e+308 d0 i10 i0 i0 i1 i0 i0 
0 #CharString i3 *3"APP 
0 #CharString i3 *3"APP 
8 #OrdCltn @1201 i0 i5 
0 #CharString i17 *17"APP/D_REF_TST_MAT 
4 #OrdCltn @1202 i0 i4 
0 #CharString i26 *26"APP/D_REF_TST_MAT/D_PH_SLC 
4 #OrdCltn @1203 i0 i1 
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
0 #CharString i16 *16"Phase Correction 
0 #CharString i18 *18"P_PHASE_CORRECTION 
0 #CharString i22 *22"APP/P_PHASE_CORRECTION 
0 #CharString i17 *17"Phase Correction: 
0 #CharString i18 *18"P_PHASE_CORRECTION 
0 #CharString i41 *41"APP/P_PHASE_CORRECTION/P_PHASE_CORRECTION 
0 #CharString i14 *14"Test Region n: 
0 #CharString i15 *15"P_TEST_REGION_N 
0 #CharString i38 *38"APP/P_PHASE_CORRECTION/P_TEST_REGION_N 
0 #CharString i14 *14"Test Region k: 
0 #CharString i15 *15"P_TEST_REGION_K 
0 #CharString i38 *38"APP/P_PHASE_CORRECTION/P_TEST_REGION_K 
0 #CharString i19 *19"Test Region Offset: 
0 #CharString i20 *20"P_TEST_REGION_OFFSET 
0 #CharString i43 *43"APP/P_PHASE_CORRECTION/P_TEST_REGION_OFFSET 
0 #CharString i13 *13"Ref Region n: 
0 #CharString i14 *14"P_REF_REGION_N 
0 #CharString i37 *37"APP/P_PHASE_CORRECTION/P_REF_REGION_N 
0 #CharString i13 *13"Ref Region k: 
0 #CharString i14 *14"P_REF_REGION_K 
0 #CharString i37 *37"APP/P_PHASE_CORRECTION/P_REF_REGION_K 
0 #CharString i18 *18"Ref Region Offset: 
0 #CharString i19 *19"P_REF_REGION_OFFSET 
0 #CharString i42 *42"APP/P_PHASE_CORRECTION/P_REF_REGION_OFFSET 
0 #CharString i21 *21"Phase Mod Correction: 
0 #CharString i22 *22"P_PHASE_MOD_CORRECTION 
0 #CharString i45 *45"APP/P_PHASE_CORRECTION/P_PHASE_MOD_CORRECTION 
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
0 #CharString i13 *13"Auto Step Cal 
0 #CharString i15 *15"P_AUTO_STEP_CAL 
0 #CharString i19 *19"APP/P_AUTO_STEP_CAL 
0 #CharString i19 *19"Auto Step Cal Avgs: 
0 #CharString i20 *20"P_AUTO_STEP_CAL_AVGS 
0 #CharString i40 *40"APP/P_AUTO_STEP_CAL/P_AUTO_STEP_CAL_AVGS 
0 #CharString i20 *20"Nominal Step Height: 
0 #CharString i21 *21"P_NOMINAL_STEP_HEIGHT 
0 #CharString i41 *41"APP/P_AUTO_STEP_CAL/P_NOMINAL_STEP_HEIGHT 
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
0 #CharString i7 *7"Remove: 
0 #CharString i5 *5"P_REM 
0 #CharString i23 *23"APP/D_REF_TST_MAT/P_REM 
0 #CharString i15 *15"Scan Direction: 
0 #CharString i5 *5"P_DIR 
0 #CharString i23 *23"APP/D_REF_TST_MAT/P_DIR 
0 #CharString i11 *11"Auto Store: 
0 #CharString i21 *21"P_AUTO_SAVE_PROC_DATA 
0 #CharString i35 *35"APP/D_PROCESS/P_AUTO_SAVE_PROC_DATA 
0 #CharString i12 *12"Window Size: 
0 #CharString i20 *20"P_RSLTS_MEM_WNDW_SIZ 
0 #CharString i34 *34"APP/D_PROCESS/P_RSLTS_MEM_WNDW_SIZ 
8 #IdArray i8 $0 @1204 @1205 @1206 @1207 @1208 @0 @0 @0 
4 #IdArray i4 $0 @1209 @1210 @1211 @1212 
4 #IdArray i4 $0 @1213 @0 @0 @0 
0 #ActVwCfg @1 @0 @1214 @7 @0 l1966150 l2147450879 i0 i1 *9"Load Data *16"Courier New(-16) i0 i2 *0 
0 #ActVwCfg @1 @0 @1215 @7 @0 l1966180 l2147450879 i0 i1 *10"Align View *16"Courier New(-16) i0 i2 *0 
0 #ActVwCfg @1 @0 @1216 @7 @0 l1966210 l2147450879 i0 i1 *7"MEASURE *16"Courier New(-16) i0 i2 *0 
0 #ActVwCfg @1 @0 @1217 @7 @0 l1966240 l2147450879 i0 i1 *9"Save Data *16"Courier New(-16) i0 i2 *0 
0 #ActVwCfg @1 @0 @1218 @7 @0 l1966270 l2147450879 i0 i1 *13"Auto Step Cal *16"Courier New(-16) i0 i2 *0 
0 #FcPlotVwCfg @1 @0 @1219 @8 @0 l13893694 l28836200 i0 i1 *11"Filled Plot *11"Filled Plot *0 *0" l2147450879 l2147450879 l2147450879 i0 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 @1220 @1221 @1222 i2 i0 c0 i1 c1 d0 d0 i0 i0 @1223 f50 f50 f50 f50 c0 i0 d0 i0 d0 
0 #HtNumVwCfg @1 @0 @1224 @8 @0 l43909200 l2147450879 i0 i1 *12"Avg Fit Step *16"Courier New(-16) i3 i2 @1225 @1226 @0 i6 i0 c102 c1 c0 c0 d0 d0 @1227 @0 i1 c2 i16 i22 i23 
0 #HtNumVwCfg @1 @0 @1228 @8 @0 l43909250 l2147450879 i0 i1 *10"Avg Height *16"Courier New(-16) i3 i2 @1229 @1230 @0 i6 i0 c102 c1 c0 c0 d0 d0 @1231 @0 i1 c2 i16 i22 i23 
0 #HtNumVwCfg @1 @0 @1232 @8 @0 l43909300 l2147450879 i0 i1 *2"PV *16"Courier New(-16) i3 i2 @1233 @1234 @0 i10 i2 c102 c1 c0 c0 d0 d0 @1235 @0 i1 c2 i16 i22 i23 
0 #D2PlotVwCfg @1 @0 @1236 @9 @0 l13894114 l49545396 i0 i1 *12"Profile Plot *12"Profile Plot *0 *0" l2147450879 l2147450879 l2147450879 i0 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 @1237 @1238 @1239 c0 i0 i0 i0 c0 c0 i0 d0 i0 d0 c0 i0 d0 i0 d0 c2 c1 c0 c0 c0 c0 c0 i1 d1 i0 i0 i1 i0 i0 i0 i1 
0 #CharString i15 *15"APP/B_LOAD_DATA 
0 #CharString i23 *23"APP/B_MISC/B_ALIGN_VIEW 
0 #CharString i13 *13"APP/B_MEASURE 
0 #CharString i15 *15"APP/B_SAVE_DATA 
0 #CharString i19 *19"APP/B_AUTO_STEP_CAL 
0 #CharString i27 *27"APP/D_REF_TST_MAT/D_FC_PLOT 
0 #FcCntrlPnlCfg @1 @0 @0 @0 @0 l2147450879 l2147450879 i1 i1 *11"Filled Plot *9"StdIconVw *0 *0" l2147450879 l2147450879 l2147450879 i1 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 
0 #LtUnitsMgr @0 i2 i0 i20 i19 i0 i0 i0 i101 i0 i0 i0 i0 
0 #HtUnitsMgr @0 i2 i0 i16 i22 i23 i0 i0 i0 i0 i0 i0 i0 
0 #OrdCltn @0 i0 i0 
0 #CharString i67 *67"APP/D_REF_TST_MAT/D_FIT_STEP_RESULTS/D_FIT_STEP_HGTS/D_FIT_FIT_STEP 
0 #LimitsMgr d0 d0 d0 d0 d0 i0 i0 i0 i0 i0 i1 i1 i102 @0 
0 #ScalarLinMapMgr @0 i102 i0 i1 d1.7976931348623157e+308 d1.7976931348623157e+308 
0 #QDasRsltDataMgr i17 @0 d0 i0 d0 i0 d0 i0 d0 i0 
0 #CharString i26 *26"APP/D_REF_TST_MAT/D_AVG_HT 
0 #LimitsMgr d0 d0 d0 d0 d0 i0 i0 i0 i0 i0 i1 i1 i102 @0 
0 #ScalarLinMapMgr @0 i102 i0 i1 d1.7976931348623157e+308 d1.7976931348623157e+308 
0 #QDasRsltDataMgr i17 @0 d0 i0 d0 i0 d0 i0 d0 i0 
0 #CharString i36 *36"APP/D_REF_TST_MAT/D_PV_ATTR_ALL/D_PV 
0 #LimitsMgr d0 d0 d0 d0 d0 i0 i0 i0 i0 i0 i1 i1 i102 @0 
0 #ScalarLinMapMgr @0 i102 i0 i1 d1.7976931348623157e+308 d1.7976931348623157e+308 
0 #QDasRsltDataMgr i17 @0 d0 i0 d0 i0 d0 i0 d0 i0 
0 #CharString i37 *37"APP/D_REF_TST_MAT/D_PH_SLC/D_SLC_PLOT 
0 #D2CntrlPnlCfg @1 @0 @0 @0 @0 l2147450879 l2147450879 i1 i1 *12"Profile Plot *9"StdIconVw *0 *0" l2147450879 l2147450879 l2147450879 i1 i0 i1 i0 l262148 l1310744 @0 @0 @0 @0 i0 i0 i0 i0 l0 l0 l0 l0 d0 d0 d0 d0 
0 #LtUnitsMgr @0 i2 i0 i20 i19 i0 i0 i0 i101 i0 i0 i0 i0 
0 #HtUnitsMgr @0 i2 i0 i16 i22 i23 i0 i0 i0 i0 i0 i0 i0 
