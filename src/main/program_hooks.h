// The hooks by which lower layers reach code of the layers above them, installed by the program
// once at its start (tests install the ones they need themselves), never by whatever object a
// program happens to link.
#pragma once

void install_program_hooks();
