<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>InstallerDialog</name>
    <message>
        <source>Don't display this message</source>
        <translation>이 메시지를 표시하지 않음</translation>
    </message>
    <message>
        <source>Open Installer</source>
        <translation>설치 프로그램 열기</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>닫기</translation>
    </message>
    <message>
        <source>Please install the required component using the Zarn installer.</source>
        <translation>Zarn 설치 프로그램을 사용하여 필요한 구성 요소를 설치하십시오.</translation>
    </message>
</context>
</TS>
