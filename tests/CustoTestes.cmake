# Read by ctest (not by cmake's configure step) once the GoogleTest tests are
# discovered: the tests that take seconds get a COST so that a parallel run
# starts them first. Only the order changes.
if(TIDEVAULT_TESTES_E2E)
  set_tests_properties(${TIDEVAULT_TESTES_E2E} PROPERTIES COST 20)
endif()
set_tests_properties(
  CompactadorZipTest.EntryAboveFourGiBUsesZip64
  ClienteHttpTest.StreamsATwoGibibyteMultipartFileInFlatMemory
  PROPERTIES COST 40)
