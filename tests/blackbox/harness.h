// The black-box harness: starts an engine program with pipes and talks UCI to it.
#pragma once
