list(APPEND RUMIKA_SOURCES
  platform/datetaken.cpp platform/datetaken.h
  platform/files.cpp platform/files.h
  platform/folders.cpp platform/folders.h
  platform/launcher.cpp platform/launcher.h
  platform/numbers.cpp platform/numbers.h
  platform/prompts.cpp platform/prompts.h
  platform/textcodec.cpp platform/textcodec.h
  platform/units.cpp platform/units.h
  platform/workfolderlock.cpp platform/workfolderlock.h
)
list(APPEND RUMIKA_SOURCES
  platform/terminationsignals.cpp platform/terminationsignals.h
  platform/translation.cpp platform/translation.h
)
