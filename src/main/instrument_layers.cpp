#include "main/instrument_layers.h"

#include "instrument/boards/ftp_board.h"
#include "instrument/boards/vktr_board.h"
#include "instrument/can/can_switch_on.h"

void install_instrument_layers() {
  vk_attach_sequences();
  ftp_attach_sequences();
  can_attach_sequences();
}
