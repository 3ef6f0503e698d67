; A small product installer with a real uninstaller, for the tests and the
; demo. Defines: OUTFILE, NAME (display name), KEY (uninstall entry), and
; QUIET to also register a "QuietUninstallString"; without it the
; "UninstallString" carries /S. VIEW64 registers the product in the 64-bit
; view of the registry (on 64-bit Windows only); CYRILLIC installs it in a
; folder whose name the Western ANSI code page cannot hold.
Unicode true
Name "${NAME}"
OutFile "${OUTFILE}"
!ifdef CYRILLIC
InstallDir "$PROGRAMFILES\Антивирус ${KEY}"
!else ifdef VIEW64
InstallDir "$PROGRAMFILES64\${KEY}"
!else
InstallDir "$PROGRAMFILES\${KEY}"
!endif
RequestExecutionLevel admin
SilentInstall silent

!define ENTRY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${KEY}"

Section
!ifdef VIEW64
  SetRegView 64
!endif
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
!ifdef VIEW64
  SetRegView 64
!endif
  Delete "$INSTDIR\readme.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${ENTRY}"
SectionEnd
