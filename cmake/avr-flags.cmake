# The flags every firmware image for the Uno's ATmega328P is built with. The firmware build's
# toolchain file and qf_avr_elf() (the test and benchmark images built in the host build)
# both take them from here, so the two cannot drift apart.
set(AVR_MCU atmega328p)
set(AVR_F_CPU 16000000UL)
set(QF_AVR_C_FLAGS -mmcu=${AVR_MCU} -DF_CPU=${AVR_F_CPU} -std=gnu11 -Wall -Wextra
                   -ffunction-sections -fdata-sections)
set(QF_AVR_LINK_FLAGS -mmcu=${AVR_MCU} -Wl,--gc-sections)
# The firmware build is MinSizeRel; qf_avr_elf() asks for the same optimisation.
set(QF_AVR_OPTIMISE -Os)
