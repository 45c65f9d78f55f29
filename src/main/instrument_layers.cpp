#include "main/instrument_layers.h"

#include "instrument/boards/ftp_board.h"
#include "instrument/boards/rqi_board.h"
#include "instrument/boards/tarn_board.h"
#include "instrument/boards/vktr_board.h"
#include "instrument/can/can_switch_on.h"
#include "instrument/posinstr/qdx501.h"
#include "instrument/rqi/kvl_board.h"

void install_instrument_layers() {
  vk_attach_sequences();
  ftp_attach_sequences();
  rqi_attach_sequences();
  kvl_attach_sequences();
  tarn_attach_sequences();
  can_attach_sequences();
  pi_attach_closed_loop_amplifiers();
}
