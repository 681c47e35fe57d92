list(APPEND RUMIKA_SOURCES
  album/album.cpp album/album.h
  album/albumfile.cpp album/albumfile.h
  album/albumpanel.cpp album/albumpanel.h
  album/albumstore.cpp album/albumstore.h
  album/valuereader.cpp album/valuereader.h
  album/workfiles.cpp album/workfiles.h
)
