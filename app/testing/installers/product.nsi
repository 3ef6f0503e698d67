; A small product installer with a real uninstaller, for the tests and the
; demo. Defines: OUTFILE, NAME (display name), KEY (uninstall entry), and
; QUIET to also register a "QuietUninstallString"; without it the
; "UninstallString" carries /S.
Unicode true
Name "${NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\${KEY}"
RequestExecutionLevel admin
SilentInstall silent

!define ENTRY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${KEY}"

Section
  SetOutPath "$INSTDIR"
  FileOpen $0 "$INSTDIR\readme.txt" w
  FileWrite $0 "${NAME}"
  FileClose $0
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${ENTRY}" "DisplayName" "${NAME}"
!ifdef QUIET
  WriteRegStr HKLM "${ENTRY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${ENTRY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
!else
  WriteRegStr HKLM "${ENTRY}" "UninstallString" '"$INSTDIR\uninstall.exe" /S'
!endif
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\readme.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${ENTRY}"
SectionEnd
