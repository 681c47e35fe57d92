list(APPEND RUMIKA_SOURCES
  app/appicon.cpp app/appicon.h
  app/application.cpp app/application.h
  app/commentbox.cpp app/commentbox.h
  app/emptyslotpicture.cpp app/emptyslotpicture.h
  app/environment.h
  app/homepage.h
  app/mainwindow.cpp app/mainwindow.h
  app/pagesheet.cpp app/pagesheet.h
  app/sessionprompts.cpp app/sessionprompts.h
  app/sheetlayout.cpp app/sheetlayout.h
  app/toolbuttons.cpp app/toolbuttons.h
  app/windowmessages.cpp app/windowmessages.h
)
