/* Resource identifiers of the front-end, shared by its code and its resource script. */
#pragma once

#define IDD_REMOVAL 102
#define IDB_BANNER 105
#define IDI_PRODUCT 118

#define IDS_TITLE 114
#define IDS_REMOVE_ALL 115
#define IDS_CANCEL 116
#define IDS_EXPLANATION 117
#define IDS_IGNORE 121
#define IDS_LINK 122
#define IDS_HELP_ADDRESS 123
#define IDS_WELCOME_ADDRESS 124

#define IDC_REMOVE_ALL 1007
#define IDC_IGNORE 1008
#define IDC_CANCEL 1009
#define IDC_EXPLANATION 1010
#define IDC_LINK 1011
#define IDC_PRODUCTS 1012
